// Name badges as rich text, the labels that show names with their badges
// (the current room's badges win while the user's avatar is there), amount
// labels, the follow state after a follow action and the voice-speaker
// merge.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/localization/BuiltInLocalization.h"
#include "app/palettes/Accents.h"
#include "app/signals/SessionMetadata.h"
#include "core/Signal.h"
#include "app/palettes/Tertiary.h"
#include "app/palettes/Verevera.h"
#include "app/text/StringExtensions.h"
#include "engine/ui/UILabel.h"
#include "model/users/CurrentRoom.h"
#include "model/users/UILabelExtensions.h"
#include "model/users/UserExtensions.h"
#include "model/users/UserManager.h"
#include "model/users/UserNameBadgeExtensions.h"
#include "protocol/Feed_generated.h"
#include "protocol/Room_generated.h"
#include "tests/app/LocalizationFixture.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

using test::UserRecord;
using B = UserNameBadge;

// The expected tag is spelled out here by hand, so the tests do not check the production code
// against itself. Verbose sprites use the same form with Verbose- before the badge name.
std::string SpriteOf(const std::string& name) {
    return "<sprite=\"UserNameBadge-" + name + "\" name=\"badge\">";
}

// The colour that a name gets by default when it is drawn with a badge.
std::string InWhitefish(const std::string& text) {
    return StringExtensions::Colored(text, Verevera::Whitefish());
}

// Owner and Moderator sit 3px from the name, the other badges 6px. None has a sprite and spacing
// of its own as well, so leaving it out is up to the callers.
TEST(UserNameBadgeTexts, EachBadgeHasItsSpriteVerboseSpriteAndSpacing) {
    struct Case {
        UserNameBadge badge;
        std::string name;
        std::string spacing;
    };
    const Case cases[] = {
        {B::None, "None", "<space=6px>"},   {B::Bot, "Bot", "<space=6px>"},
        {B::Owner, "Owner", "<space=3px>"}, {B::Staff, "Staff", "<space=6px>"},
        {B::QLPlus, "QLPlus", "<space=6px>"}, {B::Moderator, "Moderator", "<space=3px>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserNameBadgeExtensions::Sprite(c.badge), SpriteOf(c.name));
        EXPECT_EQ(UserNameBadgeExtensions::Spacing(c.badge), c.spacing);
        // QLPlus has no verbose sprite and falls back to its ordinary one.
        EXPECT_EQ(UserNameBadgeExtensions::VerboseSprite(c.badge),
                  c.badge == B::QLPlus ? SpriteOf("QLPlus") : SpriteOf("Verbose-" + c.name));
    }
    // A value without an enumerator is not refused: its number takes the place of the name in the
    // sprite.
    EXPECT_EQ(UserNameBadgeExtensions::Sprite(static_cast<UserNameBadge>(9)), SpriteOf("9"));
}

TEST(UserNameBadgeTexts, InstalledDecorationsDrawBadgedNames) {
    // The decorations are installed globally, which is why the test takes them out again at its
    // end.
    StringExtensions::SetBadgeDecorations(UserNameBadgeExtensions::Decorations());
    EXPECT_EQ(StringExtensions::WithBadge("ann", B::Owner), InWhitefish("ann") + "<space=3px>" + SpriteOf("Owner"));
    // The last argument keeps the name in its own colour, while spacing and sprite stay the same.
    EXPECT_EQ(StringExtensions::WithBadge("ann", B::Staff, true), "ann<space=6px>" + SpriteOf("Staff"));
    // Without a badge the name comes back untouched, with no colour, space or sprite.
    EXPECT_EQ(StringExtensions::WithBadge("ann", B::None), "ann");
    // The verbose form differs in its separator, a plain blank where the others have a space tag,
    // and it leaves the name uncoloured.
    EXPECT_EQ(StringExtensions::WithVerboseBadge("ann", B::Bot), "ann " + SpriteOf("Verbose-Bot"));
    StringExtensions::SetBadgeDecorations(nullptr);
}

class BetaBadgeTest : public test::LocalizationTest {};

// English gets a gap of 4px and Arabic, read from right to left, one of -4px. The sprite follows
// the text in the string in both cases.
TEST_F(BetaBadgeTest, TheSpriteIsPulledCloserOnTheReadingSide) {
    const std::string sprite = "<sprite=\"BetaBadge\" name=\"badge\">";
    for (const auto& [code, space] : std::map<std::string, std::string>{{"en", "<space=4px>"}, {"ar", "<space=-4px>"}}) {
        SCOPED_TRACE(code);
        LoadManager(BuiltInLocalization::CreateDatabase(), code);
        LocalizedString text;
        LocalizationManager::Database()->TryGetString("profiles_beta_title", text);
        // An empty title would let the comparison below pass without showing anything about a real
        // text.
        ASSERT_FALSE(text.ToString().empty());
        EXPECT_EQ(BetaBadge::WithBetaBadge(text), text.ToString() + space + sprite);
        // Each language is loaded into a fresh manager, so the one before must be unloaded first.
        UnloadManager();
    }
}

// A room whose avatars the test places, with their badges.
class TestRoom final : public ICurrentRoom {
public:
    // The two badges are separate fields so that a test can see which one a label has read.
    struct Avatar final : IRoomAvatar {
        std::shared_ptr<ql::User> Who;
        UserNameBadge Name = B::None;
        UserNameBadge Profile = B::None;
        std::shared_ptr<ql::User> User() const override { return Who; }
        bool IsBot() const override { return false; }
        UserNameBadge NameBadge() const override { return Name; }
        UserNameBadge GetProfileNameBadge(bool hide) const override { return hide ? B::None : Profile; }
    };

    TestRoom() : _address(RoomAddressType::RoomId, std::string("room-1")) {}
    const RoomAddress& Address() const override { return _address; }
    std::string InstanceId() const override { return "room-1"; }
    // Avatars are found by the map's key and not by their Who, so a test has to file each one
    // under its user's id.
    std::shared_ptr<const IRoomAvatar> FindAvatar(const std::string& userId) const override {
        const auto found = Avatars.find(userId);
        return found == Avatars.end() ? nullptr : found->second;
    }
    std::optional<std::string> OwnerId() const override { return Owner; }
    // Moderators are known by the avatar's address, so the very object placed in Avatars has to be
    // inserted, not a copy.
    bool IsModerator(const IRoomAvatar& avatar) const override { return Moderators.count(&avatar) > 0; }
    bool CanModerate() const override { return LetsModerate; }

    std::map<std::string, std::shared_ptr<Avatar>> Avatars;
    std::optional<std::string> Owner;
    std::set<const IRoomAvatar*> Moderators;
    bool LetsModerate = false;

private:
    RoomAddress _address;
};

// Adds the badge decorations and a clean room to the user fixture. Both are global state, so
// TearDown resets them even after a failed test.
class UserLabelTest : public test::UserTest {
protected:
    void SetUp() override {
        test::UserTest::SetUp();
        StringExtensions::SetBadgeDecorations(UserNameBadgeExtensions::Decorations());
    }
    void TearDown() override {
        // The room goes before the base fixture is torn down, as its avatars hold users from that
        // fixture.
        CurrentRoom::Set(nullptr);
        StringExtensions::SetBadgeDecorations(nullptr);
        test::UserTest::TearDown();
    }

    // Builds a user the way the client does, from a wire table through the manager. The table is a
    // temporary that is gone once this returns.
    std::shared_ptr<User> Convert(const UserRecord& record) {
        return _manager->GetUser(test::UserTable(record).As<fbs::user::User>());
    }

    // The badge classes the label carries.
    static std::vector<std::string> BadgeClasses(const engine::UILabel& label) {
        // The result follows the fixed order of the names below, not the order in which classes
        // were added. A label that kept an old badge class would give two entries.
        std::vector<std::string> classes;
        for (const char* name : {"None", "Bot", "Owner", "Staff", "QLPlus", "Moderator"})
            if (label.ClassListContains(std::string("UserNameBadge-") + name))
                classes.push_back(name);
        return classes;
    }

    engine::UILabel _label;
};

using Classes = std::vector<std::string>;

// One label is refilled four times on purpose: each call must remove the class left by the call
// before it, or BadgeClasses would list both.
TEST_F(UserLabelTest, ALabelCarriesTheClassOfItsCurrentBadgeOnly) {
    const auto staff = Convert({.Id = test::IdOf(1), .Name = "ann", .Badge = fbs::user::UserBadge::StaffDeveloper});
    UILabelExtensions::SetNameWithBadgeText(_label, *staff);
    EXPECT_EQ(_label.text(), InWhitefish("ann") + "<space=6px>" + SpriteOf("Staff"));
    EXPECT_EQ(BadgeClasses(_label), Classes{"Staff"});

    const auto plain = Convert({.Id = test::IdOf(2), .Name = "bea", .DisplayName = "Bea"});
    UILabelExtensions::SetHandleWithBadgeText(_label, *plain);
    // Without a badge the handle is not coloured, but the label still gets the None class.
    EXPECT_EQ(_label.text(), "@bea");
    EXPECT_EQ(BadgeClasses(_label), Classes{"None"});

    const auto subscriber = Convert({.Id = test::IdOf(3), .Name = "cy", .DisplayName = "Cy", .IsSubscriber = true});
    UILabelExtensions::SetProfileDisplayNameWithBadgeText(_label, *subscriber, false);
    EXPECT_EQ(_label.text(), "Cy<space=6px>" + SpriteOf("QLPlus")) << "the display name keeps its own colour";
    EXPECT_EQ(BadgeClasses(_label), Classes{"QLPlus"});
    // The flag hides the subscription, so the same user who showed QLPlus a moment ago now has no
    // badge, and the name is left uncoloured.
    UILabelExtensions::SetProfileNameWithBadgeText(_label, *subscriber, true);
    EXPECT_EQ(_label.text(), "cy");
    EXPECT_EQ(BadgeClasses(_label), Classes{"None"});
}

// First no room at all, then a room without the user: the avatar lookup gives null in both, while
// address and instance id are present only in the second.
TEST_F(UserLabelTest, WithoutARoomEveryQuestionAnswersNoRoom) {
    EXPECT_FALSE(CurrentRoom::CurrentAddress());
    EXPECT_FALSE(CurrentRoom::InstanceId());
    const auto user = Convert({.Id = test::IdOf(4)});
    EXPECT_EQ(CurrentRoom::TryGetAvatar(*user), nullptr);

    CurrentRoom::Set(std::make_shared<TestRoom>());
    ASSERT_TRUE(CurrentRoom::CurrentAddress());
    EXPECT_EQ(CurrentRoom::CurrentAddress()->Value(), "room-1");
    EXPECT_EQ(CurrentRoom::InstanceId(), "room-1");
    EXPECT_EQ(CurrentRoom::TryGetAvatar(*user), nullptr) << "the user has no avatar there";
}

TEST_F(UserLabelTest, TheRoomsBadgesWinWhileTheAvatarIsThereExceptTheOwnersInNonOwnerLabels) {
    // The user is also a subscriber, so there is a badge of their own to fall back on when a label
    // passes over the room's Owner badge.
    const auto owner = Convert({.Id = test::IdOf(5), .Name = "ann", .IsSubscriber = true});
    auto room = std::make_shared<TestRoom>();
    auto avatar = std::make_shared<TestRoom::Avatar>();
    avatar->Who = owner;
    avatar->Name = B::Owner;
    avatar->Profile = B::Owner;
    room->Avatars[owner->Id()] = avatar;
    CurrentRoom::Set(room);

    struct Case {
        const char* what;
        std::function<void()> fill;
        Classes expected;
    };
    // With Owner passed over, the plain name falls to None and the profile name to QLPlus: the
    // subscription shows only in the profile label, and only while it is not hidden. The extra
    // true in the moderator case puts Moderator in Owner's place.
    const Case cases[] = {
        {"name", [&] { UILabelExtensions::SetNameWithBadgeText(_label, *owner); }, {"Owner"}},
        {"display name", [&] { UILabelExtensions::SetDisplayNameWithBadgeText(_label, *owner); }, {"Owner"}},
        {"profile name", [&] { UILabelExtensions::SetProfileNameWithBadgeText(_label, *owner, false); }, {"Owner"}},
        {"non-owner name", [&] { UILabelExtensions::SetNameWithNonOwnerBadgeText(_label, *owner); }, {"None"}},
        {"non-owner name of a room moderator",
         [&] { UILabelExtensions::SetNameWithNonOwnerBadgeText(_label, *owner, true); }, {"Moderator"}},
        {"non-owner profile name",
         [&] { UILabelExtensions::SetProfileNameWithNonOwnerBadgeText(_label, *owner, false); }, {"QLPlus"}},
        {"non-owner profile handle, subscription hidden",
         [&] { UILabelExtensions::SetProfileHandleWithNonOwnerBadgeText(_label, *owner, true); }, {"None"}},
    };
    // The label is shared by all cases, so each also checks that the class of the previous one was
    // removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.fill();
        EXPECT_EQ(BadgeClasses(_label), c.expected);
    }

    // The room holds this same avatar object, so the next label sees the change. Different values
    // in the two fields show that name labels read Name and profile labels read Profile.
    avatar->Name = B::Moderator;
    avatar->Profile = B::Bot;
    UILabelExtensions::SetNameWithNonOwnerBadgeText(_label, *owner);
    EXPECT_EQ(BadgeClasses(_label), Classes{"Moderator"}) << "a badge other than the owner's is the room's";
    UILabelExtensions::SetProfileNameWithNonOwnerBadgeText(_label, *owner, false);
    EXPECT_EQ(BadgeClasses(_label), Classes{"Bot"});
    // This overload takes the avatar directly, and its Profile badge, Bot, brings the 6px spacing.
    UILabelExtensions::SetProfileNameWithBadgeText(_label, *avatar, false);
    EXPECT_EQ(_label.text(), InWhitefish("ann") + "<space=6px>" + SpriteOf("Bot"));

    // Makes a new label of its own, filled like SetNameWithNonOwnerBadgeText: Name is Moderator,
    // so the spacing is 3px.
    const auto label = UILabelExtensions::NonOwnerNameBadge(*owner);
    EXPECT_EQ(BadgeClasses(*label), Classes{"Moderator"});
    EXPECT_EQ(label->text(), InWhitefish("ann") + "<space=3px>" + SpriteOf("Moderator"));
}

TEST_F(UserLabelTest, AmountsShowGroupedWithTheEmptyClassOnlyAtZero) {
    // Grouping follows ICU's default locale, which is shared by the whole process. It is set to
    // en_US for the comma in 1,234 and put back at the end.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    UILabelExtensions::SetAmount(_label, 0);
    EXPECT_EQ(_label.text(), "x0");
    EXPECT_TRUE(_label.ClassListContains("amount-label"));
    EXPECT_TRUE(_label.ClassListContains("amount-label--empty"));
    // The empty class from the zero before must be removed again, while the base class stays.
    UILabelExtensions::SetAmount(_label, 1234);
    EXPECT_EQ(_label.text(), "x1,234");
    EXPECT_TRUE(_label.ClassListContains("amount-label"));
    EXPECT_FALSE(_label.ClassListContains("amount-label--empty"));
    // 1200 is below the minimum of 1500 and is drawn in Dragonfruit. Only the amount is coloured,
    // not the minimum.
    UILabelExtensions::SetAmountAndMin(_label, 1200, 1500);
    EXPECT_EQ(_label.text(), StringExtensions::Colored("1,200", Tertiary::Dragonfruit()) + " / 1,500");
    // An amount equal to the minimum already counts as enough and gets the primary accent.
    UILabelExtensions::SetAmountAndMin(_label, 1500, 1500);
    EXPECT_EQ(_label.text(), StringExtensions::Colored("1,500", Accents::Primary()) + " / 1,500");
    icu::Locale::setDefault(saved, status);
}

// Unlike WithBadge, NameWithBadge colours a name even when there is no badge. The second argument
// is the gap in pixels, 4 when left out, and the third keeps the name's own colour.
TEST_F(UserLabelTest, NamesWithBadgesForStaffAndBots) {
    const auto plain = Convert({.Id = test::IdOf(6), .Name = "  ann "});
    EXPECT_EQ(UserExtensions::NameWithBadge(*plain), InWhitefish("ann")) << "trimmed, coloured, no space tag";
    EXPECT_EQ(UserExtensions::NameWithBadge(*plain, 4, true), "ann");
    // Having no badge is told by an empty optional, not by the sprite for None.
    EXPECT_EQ(UserExtensions::VerboseBadge(*plain), std::nullopt);

    const auto bot = Convert({.Id = test::IdOf(7), .Name = "helper", .IsBot = true});
    EXPECT_EQ(UserExtensions::NameWithBadge(*bot, 2, true), "helper<space=2px>" + SpriteOf("Bot"));
    EXPECT_EQ(UserExtensions::VerboseBadge(*bot), SpriteOf("Verbose-Bot"));

    // Both staff and bot, to show which badge is chosen when the two apply.
    const auto staff = Convert(
        {.Id = test::IdOf(8), .Name = "sam", .Badge = fbs::user::UserBadge::StaffArtist, .IsBot = true});
    EXPECT_EQ(UserExtensions::NameWithBadge(*staff), InWhitefish("sam") + "<space=4px>" + SpriteOf("Staff"));
    EXPECT_EQ(UserExtensions::VerboseBadge(*staff), SpriteOf("Verbose-Staff")) << "staff comes before bot";
}

TEST_F(UserLabelTest, ModerationNeedsARoomAndComesFromTheRoomOwnershipOrPrivilege) {
    // Signs the first user in.
    flatbuffers::FlatBufferBuilder userPart;
    // A table's children must be written before the table itself, so the user and the registration
    // status come first.
    const auto localTable = test::WriteUser(userPart, {.Id = test::IdOf(20), .Name = "me"});
    const auto registration = fbs::user::CreateRegistrationStatus(userPart);
    userPart.Finish(fbs::user::CreateUserSessionMetadata(userPart, localTable, 0, 0, registration));
    flatbuffers::FlatBufferBuilder crewPart;
    crewPart.Finish(fbs::crew::CreateCrewSessionMetadata(crewPart));
    SessionMetadata metadata;
    // These point into the two builders' buffers, so the builders have to stay alive until the
    // dispatch below is over.
    metadata.User = flatbuffers::GetRoot<fbs::user::UserSessionMetadata>(userPart.GetBufferPointer());
    metadata.Crew = flatbuffers::GetRoot<fbs::crew::CrewSessionMetadata>(crewPart.GetBufferPointer());
    Signal<>::Dispatch(metadata);
    // The manager takes its local user from the metadata signal just dispatched. The ownership
    // checks further down need one.
    const auto local = _manager->LocalUser();
    ASSERT_TRUE(local);

    const auto guest = Convert({.Id = test::IdOf(21)});
    const auto staffModerator = Convert({.Id = test::IdOf(22), .Privilege = fbs::user::Privilege::Moderator});
    const auto official = Convert({.Id = test::IdOf(23), .Privilege = fbs::user::Privilege::Official});
    EXPECT_FALSE(staffModerator->CanModerate(nullptr)) << "no room, no moderation";

    auto room = std::make_shared<TestRoom>();
    auto guestAvatar = std::make_shared<TestRoom::Avatar>();
    guestAvatar->Who = guest;
    // Only the guest gets an avatar. The other users are judged without being found in the room.
    room->Avatars[guest->Id()] = guestAvatar;
    CurrentRoom::Set(room);

    EXPECT_FALSE(guest->CanModerate(room.get()));
    // The privilege is enough in any room, even though this user has no avatar here, but a room
    // must be given.
    EXPECT_TRUE(staffModerator->CanModerate(room.get()));
    EXPECT_FALSE(official->CanModerate(room.get())) << "Official is below the moderator privileges";
    EXPECT_FALSE(local->CanModerate(room.get()));

    // Being in the room was not enough for the guest above; only this entry changes the answer.
    room->Moderators.insert(guestAvatar.get());
    EXPECT_TRUE(guest->CanModerate(room.get())) << "the room counts the avatar as a moderator";

    room->Owner = local->Id();
    EXPECT_TRUE(local->CanModerate(room.get()));
    // Ownership moves to someone who is not the local user: it gives that user nothing and takes
    // the right away from the local one.
    room->Owner = official->Id();
    EXPECT_FALSE(official->CanModerate(room.get())) << "ownership counts for the local user only";
    EXPECT_FALSE(local->CanModerate(room.get()));
    // The room's own permission is about the local user. The owner is still the other user, so
    // this flag alone makes the next answer true, and it does nothing for the owner.
    room->LetsModerate = true;
    EXPECT_TRUE(local->CanModerate(room.get()));
    EXPECT_FALSE(official->CanModerate(room.get()));
}

// Runs every outcome against every current state. Only Success and FollowLimitReached depend on
// the current state; the others lead to one fixed state.
TEST(UserFollowStateAfterAFollowAction, FollowsTheOutcomeTable) {
    using O = fbs::networking::socket::feed::FollowOutcomeType;
    using S = UserFollowState;
    const S all[] = {S::None, S::Follower, S::Following, S::Blocked, S::Requested, S::Friends};
    for (const auto current : all) {
        SCOPED_TRACE(static_cast<int>(current));
        // A successful action is a toggle: from these three states it takes the follow or the
        // request back and gives None, and from the rest it gives Following.
        const bool undoes = current == S::Following || current == S::Requested || current == S::Friends;
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(O::Success, current), undoes ? S::None : S::Following);
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(O::SuccessWithFriendship, current), S::Friends);
        // Nothing happened on the server, so the state stays as it was.
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(O::FollowLimitReached, current), current);
        // The outcome named Blocked gives Requested, the same as a request that was sent, and not
        // the Blocked state.
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(O::Blocked, current), S::Requested);
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(O::FollowRequestSent, current), S::Requested);
        // An outcome outside the five above gives None and does not keep the current state.
        EXPECT_EQ(UserFollowStateExtensions::ToUserFollowState(static_cast<O>(5), current), S::None);
    }
}

class VoiceSpeakerTest : public test::UserTest {};

TEST_F(VoiceSpeakerTest, ASpeakerEntryMergesThePlaceAndBothFlags) {
    const auto user = _manager->GetUser(test::UserTable({.Id = test::IdOf(9)}).As<fbs::user::User>());
    // Sends one voice entry through the wire format into the user. The builder lives until Update
    // returns, as the table lies in its buffer.
    auto merge = [&](bool muted, bool deafened) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(fbs::networking::socket::room::voice::CreateVoiceSpeaker(builder, builder.CreateString(user->Id()),
                                                                                muted, deafened));
        user->Update(*flatbuffers::GetRoot<fbs::networking::socket::room::voice::VoiceSpeaker>(
            builder.GetBufferPointer()));
    };
    using P = UserProperty;
    // Each entry is merged twice. The first raises Speaker and Muted together, the third clears
    // Muted and sets Deafened, and the repeats change nothing, so four merges give two updates.
    merge(true, false);
    merge(true, false);
    merge(false, true);
    merge(false, true);
    EXPECT_EQ(Bits(*user), (std::vector<P>{P::Speaker | P::Muted, P::Muted | P::Deafened}));
    EXPECT_TRUE(user->IsSpeaker());
    EXPECT_FALSE(user->IsMuted());
    EXPECT_TRUE(user->IsDeafened());

    // Muted and Deafened already match the next entry, so the speaker place is the only thing left
    // to change and its bit comes alone.
    user->UpdateSpeaker(false);
    merge(false, true);
    EXPECT_EQ(Bits(*user).back(), P::Speaker) << "a listed user holds a speaker place again";
}

}  // namespace
}  // namespace ql
