// The user object: what each kind of server record changes and announces,
// the operations only the signed-in user takes, the speaking time-out over
// stepped frames, and the wire form it writes back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "core/content/ObjectId.h"
#include "model/items/ClothingEntity.h"
#include "model/items/ColorId.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/ProfileBackground.h"
#include "model/users/UserManager.h"
#include "social/crews/Crew.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

using test::UserRecord;
using P = UserProperty;

// Takes the ids by value so that each string can be moved into its entity.
std::shared_ptr<Outfit> OutfitOf(std::vector<std::string> ids, std::shared_ptr<PetEntity> pet = nullptr) {
    std::vector<ClothingEntity> clothing;
    for (auto& id : ids)
        clothing.emplace_back(std::move(id), ColorId::Default());
    return std::make_shared<Outfit>(std::move(clothing), std::move(pet), true);
}

// The stack id tells two pets of the same kind apart: "pet-cat" with "s3" gets the id
// "pet-cat_s3".
std::shared_ptr<PetEntity> Pet(const std::string& stackId, std::shared_ptr<Outfit> petOutfit = nullptr) {
    return std::make_shared<PetEntity>("pet-cat", std::make_shared<PetInfo>("Tom", stackId, std::move(petOutfit)),
                                       nullptr);
}

// Adds a known starting point to the fixture: the tests merge a first record, then look only at
// what later calls announce.
class UserModelTest : public test::UserTest {
protected:
    // A cached user merged from its first record, with no update recorded.
    std::shared_ptr<User> Known(const UserRecord& record) {
        auto user = _manager->GetUser(test::UserTable(record).As<fbs::user::User>());
        // Empties the whole list, including updates of other users, so a test has to read those
        // before it calls Known again.
        _updates.clear();
        return user;
    }
};

// A plain TEST, since enum values need neither the engine nor a manager.
TEST(UserPropertyTest, BitsAreTheWireValuesAndAllIsEveryBitButTheSign) {
    const std::vector<std::pair<UserProperty, int32_t>> expected = {
        {P::Name, 1},           {P::Gender, 2},          {P::LastActive, 4},
        {P::Outfit, 8},         {P::Speaker, 16},        {P::Muted, 32},
        {P::Spectator, 64},     {P::Moderator, 128},     {P::HideStatus, 256},
        {P::Blocked, 512},      {P::Badge, 1024},        {P::CrewRank, 2048},
        {P::Crew, 4096},        {P::Silenced, 8192},     {P::ProfileBackground, 16384},
        {P::ShowQlPlusBadge, 32768}, {P::Deafened, 65536}, {P::DisplayName, 131072},
        {P::IsAgeVerifiedAbove18, 262144}};
    for (const auto& [bit, value] : expected)
        EXPECT_EQ(static_cast<int32_t>(bit), value);
    // This is 2^31 - 1, bits 0 to 30. The bits listed above add up to only 524287, so All also
    // covers values that have no name here and is not simply their union.
    EXPECT_EQ(static_cast<int32_t>(P::All), 2147483647);
}

// Each case sends a full record in which the fields it does not name repeat the defaults of the
// first record, so just the named ones differ. The clock stands still, which keeps the LastActive
// bit out of the results.
TEST_F(UserModelTest, EachChangedFieldOfAUserRecordReportsItsOwnBitOnly) {
    struct Case {
        const char* what;
        UserRecord record;
        UserProperty bits;
    };
    const std::string id = test::IdOf(7);
    const std::vector<Case> cases = {
        {"unchanged", {.Id = id}, P::None},
        {"name", {.Id = id, .Name = "bea"}, P::Name},
        {"display name", {.Id = id, .DisplayName = "Ann"}, P::DisplayName},
        {"gender", {.Id = id, .Gender = fbs::user::Gender::Female}, P::Gender},
        {"clothing", {.Id = id, .Clothing = {"body-flesh", "hat-1"}}, P::Outfit},
        {"hidden status", {.Id = id, .HideOnlineStatus = true}, P::HideStatus},
        {"badge", {.Id = id, .Badge = fbs::user::UserBadge::Moderator}, P::Badge},
        {"background", {.Id = id, .Background = "bg-stars"}, P::ProfileBackground},
        {"age", {.Id = id, .IsAgeVerifiedAbove18 = true}, P::IsAgeVerifiedAbove18},
        {"subscriber", {.Id = id, .IsSubscriber = true}, P::ShowQlPlusBadge},
        {"bot and privilege carry no bit", {.Id = id, .IsBot = true, .Privilege = fbs::user::Privilege::Admin},
         P::None},
        {"several", {.Id = id, .Name = "cy", .Gender = fbs::user::Gender::Male}, P::Name | P::Gender},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto user = Known({.Id = id});
        const auto again = _manager->GetUser(test::UserTable(c.record).As<fbs::user::User>());
        EXPECT_EQ(again, user) << "one object per id";
        // A record without a change raises no signal at all, so the list is empty rather than
        // holding one None. Several changes in one record share one signal, as in the last case:
        // Name | Gender.
        if (c.bits == P::None)
            EXPECT_TRUE(UpdatesOf(*user).empty());
        else
            EXPECT_EQ(Bits(*user), std::vector<UserProperty>{c.bits});
        // Takes the id out of the cache so that the next case starts from a new object and not
        // from the values this one changed.
        user->Dispose();
    }
}

TEST_F(UserModelTest, RecordFieldsLandOnTheUserWithTheDefaultBackgroundWhenNoneIsSent) {
    auto user = Known({.Id = test::IdOf(2), .DisplayName = "Ann A", .Badge = fbs::user::UserBadge::StaffArtist,
                       .IsBot = true, .Privilege = fbs::user::Privilege::Moderator2});
    EXPECT_EQ(user->Name(), "ann");
    EXPECT_EQ(user->Handle(), "@ann");
    EXPECT_EQ(user->DisplayName(), "Ann A");
    EXPECT_TRUE(user->IsStaff());
    EXPECT_TRUE(user->IsBot());
    EXPECT_TRUE(user->HasModPrivilege());
    EXPECT_FALSE(user->IsAdmin());
    ASSERT_TRUE(user->GetProfileBackground());
    EXPECT_EQ(user->GetProfileBackground()->Id(), "bg-color-default");
    // The voice id is the 32-bit number that the parsed ObjectId converts to, so it follows from
    // the user id and needs no field of its own in the record.
    EXPECT_EQ(user->VoiceId(), static_cast<uint32_t>(ObjectId::Parse(test::IdOf(2))));

    // Built without the manager or a record, so it shows the values of the class itself: the
    // privilege is NotRegistered, where a default test record would bring Normal.
    auto fresh = std::make_shared<User>(test::IdOf(3));
    EXPECT_EQ(fresh->GetPrivilege(), fbs::user::Privilege::NotRegistered);
    EXPECT_FALSE(fresh->HasModPrivilege());
    EXPECT_EQ(fresh->LastActive(), base::DateTime());
}

TEST_F(UserModelTest, LastActiveTakesTheWholeMinuteAndNeverMovesBack) {
    auto user = Known({.Id = test::IdOf(4)});
    EXPECT_EQ(user->LastActive(), base::DateTime(2026, 12, 28, 7, 0, 0)) << "07:00:30 floored to the minute";

    SetNow(base::DateTime(2026, 12, 28, 7, 0, 59, base::DateTimeKind::Local));
    // The record's LastActiveIn is 0, meaning active right now, so the time comes from the clock:
    // 07:00:59 floors to the stored 07:00:00 and nothing changes.
    _manager->GetUser(test::UserTable({.Id = user->Id()}).As<fbs::user::User>());
    EXPECT_TRUE(UpdatesOf(*user).empty()) << "the same minute";

    SetNow(base::DateTime(2026, 12, 28, 7, 1, 2, base::DateTimeKind::Local));
    _manager->GetUser(test::UserTable({.Id = user->Id()}).As<fbs::user::User>());
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::LastActive}) << "the clock reached the next minute";
    EXPECT_EQ(user->LastActive(), base::DateTime(2026, 12, 28, 7, 1, 0));

    _updates.clear();
    // 07:01:02 less 120 s is 06:59:02, earlier than the stored 07:01:00. The older time is
    // dropped, and the returned None tells the caller so.
    EXPECT_EQ(user->UpdateLastActive(-120), P::None) << "two minutes ago is before the stored time";
    EXPECT_EQ(user->LastActive(), base::DateTime(2026, 12, 28, 7, 1, 0));
    EXPECT_TRUE(UpdatesOf(*user).empty());

    SetNow(base::DateTime(2026, 12, 28, 7, 5, 0, base::DateTimeKind::Local));
    // 07:05:00 less 60 s gives 07:04:00, which is later than the stored time. The second argument
    // only silences the signal; the value is stored and the bit is still returned for the caller
    // to announce.
    EXPECT_EQ(user->UpdateLastActive(-60, false), P::LastActive);
    EXPECT_EQ(user->LastActive(), base::DateTime(2026, 12, 28, 7, 4, 0));
    EXPECT_TRUE(UpdatesOf(*user).empty()) << "asked not to notify";
}

TEST_F(UserModelTest, AStatusWithoutAUserChangesNothing) {
    auto user = Known({.Id = test::IdOf(5)});
    // Unlike the manager's lookup, the update accepts a status without its user. The single Name
    // bit at the end covers both calls and so proves that this one was silent.
    user->Update(test::StatusTable(std::nullopt).As<fbs::user::UserStatus>());
    user->Update(test::StatusTable(UserRecord{.Id = user->Id(), .Name = "zed"}).As<fbs::user::UserStatus>());
    EXPECT_EQ(user->Name(), "zed");
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Name});
}

TEST_F(UserModelTest, AvatarRecordsSetTheirFlagsTheNpcBadgeAndTheModeratorOnlyWhenGiven) {
    const std::string id = test::IdOf(6);
    // Takes the record by value and fills in the id, so a call names only the flags it is about.
    auto avatar = [&](test::AvatarRecord record) {
        record.UserId = id;
        return test::AvatarTable(record);
    };
    auto first = avatar({.IsNpc = true, .IsSpeaker = true});
    auto user = _manager->GetUser(first.As<fbs::avatar::Avatar>());
    EXPECT_TRUE(user->IsNPC());
    ASSERT_EQ(UpdatesOf(*user).size(), 1u) << "an avatar announces its changes also on a new user";
    // A user first seen through an avatar starts empty, so the name and the outfit count as
    // changes too. All of them arrive in one signal, unlike the silent first conversion of a user
    // record.
    EXPECT_EQ(UpdatesOf(*user)[0].Properties, P::Name | P::Outfit | P::Speaker | P::Badge);

    _updates.clear();
    user->UpdateModerator(true);
    // Drops the update that setting the moderator flag raised, leaving the list to the next
    // avatar.
    _updates.clear();
    const auto plain = avatar({.IsSpeaker = true});
    // The speaker flag repeats, so the badge alone changes: an avatar that is not an NPC takes the
    // NPC badge away.
    user->Update(plain.As<fbs::avatar::Avatar>());
    EXPECT_EQ(user->GetBadge(), fbs::user::UserBadge::NONE);
    EXPECT_TRUE(user->IsModerator()) << "no value leaves the moderator flag";
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Badge});

    _updates.clear();
    // The same avatar again, now with a moderator value. The avatar itself brings no change, so
    // the one bit comes from the argument.
    user->Update(plain.As<fbs::avatar::Avatar>(), false);
    EXPECT_FALSE(user->IsModerator());
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Moderator});

    _updates.clear();
    // The record does not name the speaker flag, so it is false and ends the speaking role: that
    // bit reports a switch to off, the other three a switch to on.
    user->Update(avatar({.IsMuted = true, .IsDeafened = true, .IsBlocked = true}).As<fbs::avatar::Avatar>());
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Speaker | P::Muted | P::Deafened | P::Blocked});

    auto staff = Known({.Id = test::IdOf(8), .Badge = fbs::user::UserBadge::StaffDeveloper});
    // Name and clothing match the defaults of the user record, so only the badge could have
    // changed here.
    staff->Update(test::AvatarTable({.UserId = staff->Id()}).As<fbs::avatar::Avatar>());
    EXPECT_EQ(staff->GetBadge(), fbs::user::UserBadge::StaffDeveloper) << "a staff badge stays under a non-NPC avatar";
    EXPECT_TRUE(UpdatesOf(*staff).empty());
}

TEST_F(UserModelTest, AnOutfitReplacesTheLookOnlyWhenItOrItsPetDiffers) {
    auto user = Known({.Id = test::IdOf(9)});
    const auto catOutfit = OutfitOf({"cat-fur"});
    user->Update(OutfitOf({"body-flesh"}, Pet("s1", catOutfit)));
    ASSERT_EQ(Bits(*user), std::vector<UserProperty>{P::Outfit});
    const auto held = user->GetOutfit();

    _updates.clear();
    // All objects are new but equal in content. The comparison goes by ids, and on a match the
    // user keeps the object it already had.
    user->Update(OutfitOf({"body-flesh"}, Pet("s1", OutfitOf({"cat-fur"}))));
    EXPECT_TRUE(UpdatesOf(*user).empty()) << "same outfit id, pet and pet outfit";
    EXPECT_EQ(user->GetOutfit(), held);

    // The clothing is the same and only the stack id differs, so comparing the outfit id alone
    // would miss this change.
    user->Update(OutfitOf({"body-flesh"}, Pet("s2", OutfitOf({"cat-fur"}))));
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Outfit}) << "another pet under the same outfit id";

    _updates.clear();
    user->Update(OutfitOf({"body-flesh"}, Pet("s2", nullptr)));
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Outfit}) << "the pet lost its outfit";

    _updates.clear();
    // This overload takes a pet alone and combines it with the clothing the user is wearing.
    user->Update(Pet("s3"));
    EXPECT_EQ(Bits(*user), std::vector<UserProperty>{P::Outfit});
    ASSERT_TRUE(user->GetOutfit()->Pet());
    EXPECT_EQ(user->GetOutfit()->Pet()->Id(), "pet-cat_s3");
    EXPECT_EQ(user->GetOutfit()->ClothingCount(), 1u) << "the clothing is kept";
}

TEST_F(UserModelTest, FlagUpdatesSignalOnChangeButTheBadgeAndAgeUpdatesAlways) {
    auto user = Known({.Id = test::IdOf(10)});
    user->UpdateShowQLPlusBadge(true);
    // Repeats the value and is announced again, whereas the second UpdateMuted(true) below is not.
    user->UpdateShowQLPlusBadge(true);
    user->UpdateMuted(true);
    user->UpdateMuted(true);
    // The flag is already false, yet the call is announced. The expected list follows the order of
    // the calls, so moving one here changes it.
    user->SetIsAgeVerifiedAbove18(false);
    user->UpdateSpeaker(true);
    user->UpdateDeafened(true);
    user->UpdateSilenced(true);
    user->UpdateBlocked(true);
    user->UpdateBlocked(true);
    EXPECT_EQ(Bits(*user), (std::vector<UserProperty>{P::ShowQlPlusBadge, P::ShowQlPlusBadge, P::Muted,
                                                      P::IsAgeVerifiedAbove18, P::Speaker, P::Deafened, P::Silenced,
                                                      P::Blocked}));
    EXPECT_TRUE(user->IsSubscriber());
    // The argument leaves the membership out: with true, a subscriber without any other badge
    // shows None.
    EXPECT_EQ(user->GetProfileNameBadge(false), UserNameBadge::QLPlus);
    EXPECT_EQ(user->GetProfileNameBadge(true), UserNameBadge::None);
    EXPECT_EQ(user->NameBadge(), UserNameBadge::None) << "the name badge never shows the membership";
}

// The profile badge goes staff, membership, bot, and the plain name badge goes staff, bot. The
// first user qualifies for all three, the second for the last two, which shows each step of the
// order.
TEST_F(UserModelTest, NameBadgesPutStaffBeforeTheMembershipAndBots) {
    auto staffBot = Known({.Id = test::IdOf(11), .Badge = fbs::user::UserBadge::StaffCommunityManager,
                           .IsBot = true, .IsSubscriber = true});
    EXPECT_EQ(staffBot->NameBadge(), UserNameBadge::Staff);
    EXPECT_EQ(staffBot->GetProfileNameBadge(false), UserNameBadge::Staff);
    auto bot = Known({.Id = test::IdOf(12), .IsBot = true, .IsSubscriber = true});
    EXPECT_EQ(bot->NameBadge(), UserNameBadge::Bot);
    EXPECT_EQ(bot->GetProfileNameBadge(false), UserNameBadge::QLPlus);
    EXPECT_EQ(bot->GetProfileNameBadge(true), UserNameBadge::Bot);
}

TEST_F(UserModelTest, LocalOnlyUpdatesRefuseOtherUsersBeforeChangingAnything) {
    auto other = Known({.Id = test::IdOf(13)});
    // Catches by hand instead of using EXPECT_THROW because the message is checked as well.
    // ADD_FAILURE does not throw, so a call that is accepted is reported and the remaining ones
    // still run.
    const auto refuses = [&](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "accepted on another user";
        } catch (const base::InvalidOperationException& error) {
            EXPECT_STREQ(error.what(), "This update method can only be called on the local user");
        }
    };
    refuses([&] { other->UpdateGender(fbs::user::Gender::Female); });
    refuses([&] { other->Update(true, true); });
    refuses([&] { other->UpdateSpectator(true); });
    refuses([&] { other->Update(fbs::crew::CrewRank::Admin); });
    refuses([&] { other->UpdateProfileBackground(nullptr); });
    refuses([&] { other->UpdateCrew(std::shared_ptr<const Crew>()); });
    // The checks come after all the refused calls, so a call that changed the user before throwing
    // would show up in one of these values or in the list of updates.
    EXPECT_EQ(other->GetGender(), fbs::user::Gender::Unknown);
    EXPECT_FALSE(other->IsSpectator());
    EXPECT_FALSE(other->IsModerator());
    EXPECT_EQ(other->GetCrewRank(), fbs::crew::CrewRank::NONE);
    EXPECT_TRUE(other->GetProfileBackground()) << "the background is untouched";
    EXPECT_TRUE(UpdatesOf(*other).empty());
    EXPECT_FALSE(other->IsLocal());
}

// The steps are measured against the 1 s time-out set by the fixture. IsSpeaking and the signal
// are checked apart, because a stop changes the first at once and raises the second only later.
TEST_F(UserModelTest, SpeakingReportsStayOnForOneTimeOutAndAStopIsHeardOneTimeOutLater) {
    auto user = Known({.Id = test::IdOf(14)});
    user->SetSpeaking(true);
    user->SetSpeaking(true);
    EXPECT_TRUE(user->IsSpeaking());
    EXPECT_EQ(SpeakingChangesOf(*user), 1) << "the second report only restarts the time-out";

    Step(0.6f);
    user->SetSpeaking(true);  // restarts at 0.6 s
    // At 1.2 s the first time-out, due at 1.0 s, would have run out. The report at 0.6 s moved the
    // end to 1.6 s, which the next step to 1.8 s passes.
    Step(0.6f);
    EXPECT_TRUE(user->IsSpeaking()) << "1.2 s: within one time-out of the last report";
    Step(0.6f);
    EXPECT_FALSE(user->IsSpeaking()) << "1.8 s: the time-out after the last report ran out";
    EXPECT_EQ(SpeakingChangesOf(*user), 2);

    user->SetSpeaking(true);
    EXPECT_EQ(SpeakingChangesOf(*user), 3);
    user->SetSpeaking(false);
    EXPECT_FALSE(user->IsSpeaking()) << "an explicit stop clears at once";
    EXPECT_EQ(SpeakingChangesOf(*user), 3) << "and is not heard yet";
    // Half a second after the stop the signal is still pending; the next step reaches 1.1 s and
    // passes the time-out.
    Step(0.5f);
    EXPECT_EQ(SpeakingChangesOf(*user), 3);
    Step(0.6f);
    EXPECT_EQ(SpeakingChangesOf(*user), 4) << "one time-out after the stop";

    // The stop was already announced, so a second one starts no new time-out. The 1.5 s step is
    // long enough to expose one.
    user->SetSpeaking(false);
    Step(1.5f);
    EXPECT_EQ(SpeakingChangesOf(*user), 4) << "still silent: nothing happens";
}

TEST_F(UserModelTest, SpeakingWithoutAutoStopLastsUntilStopped) {
    auto user = Known({.Id = test::IdOf(15)});
    user->SetSpeaking(true, false);
    // Five frames of 0.6 s make 3 s, three times the time-out, without any new report.
    Step(0.6f, 5);
    EXPECT_TRUE(user->IsSpeaking());
    EXPECT_EQ(SpeakingChangesOf(*user), 1);
}

TEST_F(UserModelTest, SerializeWritesTheIdentityOutfitPetAndFlagsAndLeavesTheRestAtDefaults) {
    auto user = Known({.Id = test::IdOf(16), .DisplayName = "Ann", .Gender = fbs::user::Gender::Female,
                       .Badge = fbs::user::UserBadge::CCC, .IsSubscriber = true, .IsAgeVerifiedAbove18 = true});
    flatbuffers::FlatBufferBuilder builder;
    // Serialize only writes the table and returns its offset; finishing the buffer is left to the
    // caller, who can also nest the user in a larger table.
    builder.Finish(user->Serialize(builder));
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    // GetRoot does no checking of its own, so the buffer has to be verified before any field is
    // read, and a failure must end the test.
    ASSERT_TRUE(verifier.VerifyBuffer<fbs::user::User>());
    const auto* table = flatbuffers::GetRoot<fbs::user::User>(builder.GetBufferPointer());
    EXPECT_EQ(table->id()->str(), user->Id());
    EXPECT_EQ(table->username()->str(), "ann");
    ASSERT_TRUE(table->outfit());
    EXPECT_EQ(table->outfit()->entities()->size(), 1u);
    EXPECT_FALSE(table->pet());
    EXPECT_TRUE(table->is_subscriber());
    EXPECT_TRUE(table->is_age_verified_above_18());
    // The user holds Normal, Female, CCC and the display name "Ann", yet none of them can be read
    // back. Serialize leaves these fields out, so a user rebuilt from its result loses them.
    EXPECT_EQ(table->privilege(), fbs::user::Privilege::Banned);
    EXPECT_EQ(table->gender(), fbs::user::Gender::Unknown);
    EXPECT_EQ(table->badge(), fbs::user::UserBadge::NONE);
    EXPECT_FALSE(table->display_name());
    EXPECT_FALSE(table->profile_background());
    EXPECT_EQ(table->last_active_in(), 0);
}

TEST_F(UserModelTest, ACopyInAnotherOutfitSharesTheRestAndStaysOutOfTheCache) {
    auto user = Known({.Id = test::IdOf(17), .DisplayName = "Ann", .IsSubscriber = true});
    const auto look = OutfitOf({"body-flesh", "hat-2"});
    // The copy is a new object under the same id, and giving it the new outfit leaves the
    // original's outfit alone.
    auto copy = user->CopyWithUpdatedOutfit(look);
    EXPECT_EQ(copy->GetOutfit(), look);
    EXPECT_NE(user->GetOutfit(), look);
    EXPECT_EQ(copy->DisplayName(), "Ann");
    EXPECT_TRUE(copy->IsSubscriber());
    EXPECT_EQ(copy->GetProfileBackground(), user->GetProfileBackground()) << "shared, not copied";
    std::shared_ptr<User> found;
    // Both objects carry this id, but the lookup still leads to the original, so later records
    // merge into that one and not into the copy.
    ASSERT_TRUE(_manager->TryGetUser(user->Id(), found));
    EXPECT_EQ(found, user);
}

}  // namespace
}  // namespace ql
