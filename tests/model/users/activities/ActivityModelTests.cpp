// Activities as the user service's answer builds them: the parts each kind
// carries, the time read from the id, drops whose times count from the
// moment they were built, and the copies a follow change swaps in.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/RoomAddress.h"
#include "base/Exceptions.h"
#include "model/items/GameItem.h"
#include "model/items/ItemRarity.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "model/users/activities/Activity.h"
#include "model/users/activities/ActivityMetadata.h"
#include "model/worlds/WorldInfo.h"
#include "protocol/User_generated.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

namespace wire = fbs::networking::socket::user;

// Feeds flatbuffers tables to Activity and the drop metadata and checks what their getters give
// back. Most cases take a numbered row from one binary answer, which is reloaded into the
// fixture's buffer for each row and built against the shared user manager, so users can be
// compared as objects. The drop cases and the bad-id cases write their own tables in memory
// instead, to reach values chosen case by case. Time comes from the fixture's settable clock: a
// model is built first, then the clock is moved, which tells times fixed at the build from answers
// worked out when asked.
base::DateTime Utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return base::DateTime(year, month, day, hour, minute, second, base::DateTimeKind::Utc);
}

class ActivityModelTest : public test::UserTest {
protected:
    // Loads the file again on every call and returns a reference into _bytes, so a reference from
    // an earlier call must not be used after the next one. A file that cannot be opened leaves
    // _bytes empty and fails the verification.
    const wire::GetActivitiesResponseV2& Rows() {
        std::ifstream in(std::string(QL_ACTIVITY_FIXTURES_DIR) + "/activities_rows.bin", std::ios::binary);
        // The stream-buffer iterators copy raw bytes; formatted reading with >> would skip
        // whitespace values and corrupt the table.
        _bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(_bytes.data()), _bytes.size());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method has to return one. The nullptr means that no file identifier is asked for.
        EXPECT_TRUE(verifier.VerifyBuffer<wire::GetActivitiesResponseV2>(nullptr));
        return *flatbuffers::GetRoot<wire::GetActivitiesResponseV2>(_bytes.data());
    }
    // Row `index` of the fixture, built now.
    std::shared_ptr<const Activity> Row(unsigned index) {
        // Each call gives a new Activity, so two calls with the same index differ in whatever is
        // counted from the clock, while their users still come from the one manager.
        return std::make_shared<const Activity>(*Rows().activities()->Get(index), *_manager);
    }
    // Looks a user up by id for identity checks: comparing two shared_ptr values compares
    // addresses, so EXPECT_EQ against this result proves one shared object, not merely equal
    // contents. An unknown id is reported with the id in the message.
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        EXPECT_TRUE(_manager->TryGetUser(id, user)) << id;
        return user;
    }

    // Owns the memory behind the tables that Rows() hands out; it has to stay unchanged while one
    // of them is being read.
    std::string _bytes;
};

TEST_F(ActivityModelTest, ARowReadsItsIdUserKindCommentAndFollowFlags) {
    const auto activity = Row(0);
    EXPECT_EQ(activity->Id(), "6b315928000000000000a001");
    ASSERT_TRUE(activity->GetUser());
    EXPECT_EQ(activity->GetUser(), Cached("5f00000000000000000000b2")) << "the user manager's shared user";
    EXPECT_EQ(activity->GetUser()->Name(), "bea");
    EXPECT_EQ(activity->GetActivityType(), ActivityType::CommentedPost);
    EXPECT_EQ(activity->Comment(), "Nice hat!");
    EXPECT_TRUE(activity->IsFollower());
    EXPECT_FALSE(activity->IsFollowing());
    EXPECT_FALSE(activity->IsPinned());
    // From here on, the parts that belong to other kinds: a comment row has to leave each of them
    // unset, since callers tell by that what a row carries.
    EXPECT_FALSE(activity->GrabMetadata());
    EXPECT_FALSE(activity->World());
    EXPECT_FALSE(activity->ContactFoundMetadata());
    EXPECT_FALSE(activity->DropMetadata());
    EXPECT_FALSE(activity->DeeplinkMetadata());
}

// The first eight hex digits of an object id are its creation time in Unix seconds. Row 0 has the
// id 6b315928..., and 0x6b315928 is 1798396200, which is 2026-12-27 18:30:00 UTC, the first
// expected value. The model gives it in local time, so the UTC value is converted before
// comparing.
TEST_F(ActivityModelTest, TheTimeIsTheCreationSecondOfTheIdWhateverTheClock) {
    const struct {
        unsigned row;
        base::DateTime utc;
    } cases[] = {
        {0, Utc(2026, 12, 27, 18, 30)},
        {1, Utc(2026, 12, 20, 9, 15)},
    };
    for (const auto& c : cases) {
        const auto before = Row(c.row)->Time();
        // The row is built again after this jump, so a time taken from the clock would show up as
        // 2031. The clock is not set back: the second row is read under it both times and is held
        // to its fixed UTC value.
        SetNow(base::DateTime(2031, 5, 1, 12, 0, 0, base::DateTimeKind::Local));
        const auto after = Row(c.row)->Time();
        EXPECT_EQ(before, c.utc.ToLocalTime()) << c.row;
        EXPECT_EQ(before.Kind(), base::DateTimeKind::Local) << c.row;
        EXPECT_EQ(after, before) << "the device clock does not move it, row " << c.row;
    }
}

TEST_F(ActivityModelTest, AbsentPartsAreNoneButTheListingsMetadataIsAlwaysThere) {
    const auto bare = Row(1);
    EXPECT_EQ(bare->GetActivityType(), ActivityType::Reposted);
    EXPECT_FALSE(bare->GetUser());
    EXPECT_FALSE(bare->Comment());
    EXPECT_FALSE(bare->IsFollower());
    EXPECT_FALSE(bare->GetPost());
    // Present even on a repost row, with no last item and a count of 0, so it can be read without
    // a check for null, unlike the other metadata.
    ASSERT_TRUE(bare->GetMarketplaceListingsMetadata());
    EXPECT_FALSE(bare->GetMarketplaceListingsMetadata()->LastItem());
    EXPECT_EQ(bare->GetMarketplaceListingsMetadata()->ExpiredListingsCount(), 0u);

    // A comment table without its text is no comment; a contact-found table
    // without its contact is metadata without one.
    const auto liked = Row(9);
    EXPECT_FALSE(liked->Comment());
    ASSERT_TRUE(liked->ContactFoundMetadata());
    EXPECT_FALSE(liked->ContactFoundMetadata()->Contact());
}

TEST_F(ActivityModelTest, GrabMetadataConvertsTheRarityAndKeepsTheRoomWhenSent) {
    const struct {
        unsigned row;
        const char* title;
        const char* furnitureId;
        uint32_t itemsLimit;
        ItemRarity rarity;
        // Room presence is part of the table because a missing room has to come out as null, not
        // as an empty address.
        bool hasRoom;
    } cases[] = {
        {2, "Lucky Lamp", "furn-7", 3, ItemRarity::Epic, true},
        {3, "Plain Lamp", "furn-8", 0, ItemRarity::Mythical, false},
    };
    for (const auto& c : cases) {
        const auto activity = Row(c.row);
        // A reference into the activity, valid only because the local shared pointer above keeps
        // that activity alive through the loop body.
        const auto& grab = activity->GrabMetadata();
        ASSERT_TRUE(grab) << c.row;
        EXPECT_EQ(grab->Title(), c.title);
        EXPECT_EQ(grab->FurnitureId(), c.furnitureId);
        EXPECT_EQ(grab->ItemsLimit(), c.itemsLimit);
        EXPECT_EQ(grab->Rarity(), c.rarity);
        EXPECT_EQ(grab->Room() != nullptr, c.hasRoom) << c.row;
    }
    // Held in a local on purpose: room below refers to an object reached through this activity,
    // and calling Row(2) inline would release the activity at the end of that statement.
    const auto lamp = Row(2);
    const auto& room = *lamp->GrabMetadata()->Room();
    EXPECT_EQ(room.Value(), "r-9");
    EXPECT_EQ(room.Name(), "Ann's room");
    EXPECT_EQ(room.RoomType(), fbs::room::RoomType::Iso);
}

TEST_F(ActivityModelTest, ExpiredListingsCarryTheLastItemAndTheCount) {
    // Plain auto makes a copy of what the getter returns, so the listings outlive the temporary
    // activity that Row(4) gives. With auto& this could be left referring into a destroyed object.
    const auto listings = Row(4)->GetMarketplaceListingsMetadata();
    ASSERT_TRUE(listings->LastItem());
    EXPECT_EQ(listings->LastItem()->Id, "hat-1");
    EXPECT_EQ(listings->LastItem()->Type, GameItemType::Clothing);
    EXPECT_EQ(listings->LastItem()->Amount, 2);
    EXPECT_FALSE(listings->LastItem()->IsWon);
    EXPECT_EQ(listings->ExpiredListingsCount(), 4u);
}

TEST_F(ActivityModelTest, AWorldRowListsTheWorldWithTheSharedUsers) {
    const auto activity = Row(5);
    ASSERT_TRUE(activity->World());
    EXPECT_EQ(activity->World()->Id(), "w-harbor");
    EXPECT_EQ(activity->World()->Name(), "Harbor");
    // ASSERT, since the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(activity->World()->TopActiveFriends().size(), 1u);
    EXPECT_EQ(activity->World()->TopActiveFriends()[0], Cached("5f00000000000000000000b2"));
}

TEST_F(ActivityModelTest, AContactFoundRowCarriesTheSuggestion) {
    const auto activity = Row(6);
    EXPECT_TRUE(activity->IsFollowing());
    ASSERT_TRUE(activity->ContactFoundMetadata());
    const auto& contact = activity->ContactFoundMetadata()->Contact();
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->ContactName(), "Cid Phone");
    EXPECT_EQ(contact->Mutuals(), std::vector<std::string>{"bea"});
    EXPECT_EQ(contact->MutualsCount(), 1u);
    // Compares addresses: the row and the nested contact each name a user, and both have to
    // resolve through the manager to the same object, so that a change to that user shows in both
    // places.
    EXPECT_EQ(contact->Status()->GetUser(), activity->GetUser()) << "one user object for the row and its contact";
}

TEST_F(ActivityModelTest, DropAndAnnouncementLinksKeepTheirOwnSlots) {
    // The announcement's table puts the image before the link, unlike the
    // drop's: each is read by name.
    const auto drop = Row(7)->DropMetadata();
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->DropId(), "d-1");
    EXPECT_EQ(drop->Title(), "Winter drop");
    EXPECT_EQ(drop->DeepLinkUrl(), "quillmar://shop/drop/d-1");
    EXPECT_EQ(drop->ImageUrl(), "https://cdn.example/drop.png");
    // Start and end arrive as seconds relative to the build: 0 gives the current clock and 3600
    // one hour later. Exact equality holds because the test clock does not move between the build
    // and the check.
    EXPECT_EQ(drop->StartsAt(), Now());
    EXPECT_EQ(drop->ExpiresAt(), Now().AddSeconds(3600));
    EXPECT_FALSE(drop->RestocksAt());
    EXPECT_TRUE(drop->IsActive()) << "starts in 0, no restock";

    const auto deeplink = Row(8)->DeeplinkMetadata();
    ASSERT_TRUE(deeplink);
    EXPECT_EQ(deeplink->Title(), "New closet tabs");
    EXPECT_EQ(deeplink->DeeplinkUrl(), "quillmar://closet");
    EXPECT_EQ(deeplink->ImageUrl(), "https://cdn.example/tabs.png");

    // The constructor takes title, link, image. All three are strings, so swapping the last two
    // would still compile; three distinct values make such a swap visible.
    const DeeplinkActivityMetadata made("Title", "quillmar://feed", "https://cdn.example/feed.png");
    EXPECT_EQ(made.Title(), "Title");
    EXPECT_EQ(made.DeeplinkUrl(), "quillmar://feed");
    EXPECT_EQ(made.ImageUrl(), "https://cdn.example/feed.png");
}

class DropTest : public test::UserTest {
protected:
    // Builds the metadata from a table written here, with the fixture's current clock as its base.
    // The result is returned by value and its times are read after the builder and its buffer are
    // gone.
    ActivityDropMetadata Build(int32_t startsIn, int32_t endsIn, std::optional<int32_t> restocksIn) {
        flatbuffers::FlatBufferBuilder builder;
        // A null offset leaves the field out of the table. That keeps no restock apart from a
        // restock in 0 seconds, which is sent as a real NullableInt. It is created before the
        // outer table because flatbuffers does not allow one table to be started inside another.
        const auto restock =
            restocksIn ? fbs::misc::CreateNullableInt(builder, *restocksIn) : flatbuffers::Offset<fbs::misc::NullableInt>();
        builder.Finish(fbs::user::CreateDropNotificationMetadata(builder, builder.CreateString("Drop"), 0, 0,
                                                                builder.CreateString("d-2"), startsIn, endsIn,
                                                                restock));
        return ActivityDropMetadata(*flatbuffers::GetRoot<fbs::user::DropNotificationMetadata>(
            builder.GetBufferPointer()));
    }
};

// In every case active equals started, not ended and no restock. The start is inclusive: with
// startsIn 60 the drop is inactive at 59 and active at 60. The end is exclusive for activity: with
// endsIn 3600 it is active at 3599 and ended at 3600.
TEST_F(DropTest, ADropIsActiveFromItsStartToItsEndUnlessARestockIsPending) {
    const struct {
        int32_t startsIn, endsIn;
        // Only the presence of a restock counts, not its time: 0 and even -30, already past when
        // the drop is built, keep a running drop inactive.
        std::optional<int32_t> restocksIn;
        int32_t later;  // seconds after the build when it is looked at
        bool started, ended, active;
    } cases[] = {
        {0, 3600, std::nullopt, 0, true, false, true},
        {0, 3600, 7200, 0, true, false, false},
        {0, 3600, 0, 0, true, false, false},
        {0, 3600, -30, 600, true, false, false},
        {60, 3600, std::nullopt, 0, false, false, false},
        {60, 3600, std::nullopt, 59, false, false, false},
        {60, 3600, std::nullopt, 60, true, false, true},
        {0, 3600, std::nullopt, 3599, true, false, true},
        {0, 3600, std::nullopt, 3600, true, true, false},
        {-120, -60, std::nullopt, 0, true, true, false},
    };
    for (const auto& c : cases) {
        const auto built = Now();
        const auto drop = Build(c.startsIn, c.endsIn, c.restocksIn);
        // Moved after the build, so the two time getters below have to stay at built plus their
        // offset while HasStarted, HasEnded and IsActive follow the new clock.
        SetNow(built.AddSeconds(c.later));
        const std::string label = std::to_string(c.startsIn) + "/" + std::to_string(c.endsIn) + "/" +
                                  (c.restocksIn ? std::to_string(*c.restocksIn) : "none") + " +" +
                                  std::to_string(c.later);
        EXPECT_EQ(drop.StartsAt(), built.AddSeconds(c.startsIn)) << label;
        EXPECT_EQ(drop.ExpiresAt(), built.AddSeconds(c.endsIn)) << label;
        EXPECT_EQ(drop.HasRestock(), c.restocksIn.has_value()) << label;
        // RestocksAt has a time to compare only when a restock was sent.
        if (c.restocksIn) {
            EXPECT_EQ(drop.RestocksAt(), built.AddSeconds(*c.restocksIn)) << label;
        }
        EXPECT_EQ(drop.HasStarted(), c.started) << label;
        EXPECT_EQ(drop.HasEnded(), c.ended) << label;
        EXPECT_EQ(drop.IsActive(), c.active) << label;
        // Puts the clock back so that the next case starts from the same moment; otherwise the
        // offsets of earlier cases would add up.
        SetNow(built);
    }
}

TEST_F(ActivityModelTest, UpdatedChangesOnlyWhatItIsGivenAndLeavesTheOriginal) {
    // Row 6 is a contact-found row that is followed but does not follow back. The two flags
    // differ, so a copy that mixed them up would fail.
    const auto original = Row(6);
    const struct {
        const char* label;
        // nullopt keeps the original's value while false is a value to set: the "following" case
        // passes false and turns true into false, and "nothing" leaves it true.
        std::optional<bool> isFollower, isFollowing;
        std::optional<ActivityType> type;
        bool follower, following;
        ActivityType expectedType;
    } cases[] = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt, false, true, ActivityType::ContactFound},
        {"follower", true, std::nullopt, std::nullopt, true, true, ActivityType::ContactFound},
        {"following", std::nullopt, false, std::nullopt, false, false, ActivityType::ContactFound},
        {"type", std::nullopt, std::nullopt, ActivityType::FollowAccepted, false, true,
         ActivityType::FollowAccepted},
        {"all", true, false, ActivityType::Followed, true, false, ActivityType::Followed},
    };
    for (const auto& c : cases) {
        const auto copy = original->Updated(c.isFollower, c.isFollowing, c.type);
        ASSERT_TRUE(copy);
        // Even an update that changes nothing gives a new object, so a caller may not take a
        // different pointer as a sign of different contents.
        EXPECT_NE(copy.get(), original.get()) << c.label;
        EXPECT_EQ(copy->IsFollower(), c.follower) << c.label;
        EXPECT_EQ(copy->IsFollowing(), c.following) << c.label;
        EXPECT_EQ(copy->GetActivityType(), c.expectedType) << c.label;

        // Checked after every case, because all of them copy the same original and a change
        // leaking into it would distort the cases that follow.
        EXPECT_FALSE(original->IsFollower()) << c.label;
        EXPECT_TRUE(original->IsFollowing()) << c.label;
        EXPECT_EQ(original->GetActivityType(), ActivityType::ContactFound) << c.label;

        EXPECT_EQ(copy->Id(), original->Id()) << c.label;
        EXPECT_EQ(copy->Time(), original->Time()) << c.label;
        EXPECT_EQ(copy->Comment(), original->Comment()) << c.label;
        EXPECT_EQ(copy->GetUser(), original->GetUser()) << c.label;
        EXPECT_EQ(copy->ContactFoundMetadata(), original->ContactFoundMetadata()) << c.label;
        EXPECT_EQ(copy->GetMarketplaceListingsMetadata(), original->GetMarketplaceListingsMetadata()) << c.label;
        EXPECT_EQ(copy->GrabMetadata(), original->GrabMetadata()) << c.label;
        EXPECT_EQ(copy->World(), original->World()) << c.label;
        EXPECT_EQ(copy->DropMetadata(), original->DropMetadata()) << c.label;
        EXPECT_EQ(copy->DeeplinkMetadata(), original->DeeplinkMetadata()) << c.label;
    }

    // The parts of other kinds are shared the same way.
    for (const unsigned row : {2u, 4u, 5u, 7u, 8u}) {
        // Row 6 has no grab, world, drop or deeplink, so those comparisons above only match none
        // with none. These rows supply real ones: 2 the grab, 4 the listings with an item, 5 the
        // world, 7 the drop and 8 the deeplink.
        const auto activity = Row(row);
        const auto copy = activity->Updated(std::nullopt, true);
        EXPECT_TRUE(copy->IsFollowing()) << row;
        EXPECT_FALSE(activity->IsFollowing()) << row;
        EXPECT_EQ(copy->GrabMetadata(), activity->GrabMetadata()) << row;
        EXPECT_EQ(copy->GetMarketplaceListingsMetadata(), activity->GetMarketplaceListingsMetadata()) << row;
        EXPECT_EQ(copy->World(), activity->World()) << row;
        EXPECT_EQ(copy->DropMetadata(), activity->DropMetadata()) << row;
        EXPECT_EQ(copy->DeeplinkMetadata(), activity->DeeplinkMetadata()) << row;
    }
}

TEST_F(ActivityModelTest, ARowWhoseIdIsNoObjectIdCannotBeBuilt) {
    const struct {
        // Each label breaks a different rule. The second id has exactly the 24 characters of an
        // object id but not its digits; the third is valid hexadecimal with only 8 of the 24.
        const char* label;
        std::optional<std::string> id;
    } cases[] = {{"absent", std::nullopt}, {"not hexadecimal", "not-an-object-id-at-all!"}, {"short", "6b315928"}};
    for (const auto& c : cases) {
        flatbuffers::FlatBufferBuilder builder;
        // The string has to be written before ActivityBuilder opens its table, since flatbuffers
        // cannot nest the two. For the absent case the offset is null, and add_id then leaves the
        // field out.
        const auto id = c.id ? builder.CreateString(*c.id) : flatbuffers::Offset<flatbuffers::String>();
        fbs::user::ActivityBuilder activity(builder);
        activity.add_id(id);
        activity.add_type(ActivityType::Followed);
        builder.Finish(activity.Finish());
        const auto& table = *flatbuffers::GetRoot<fbs::user::Activity>(builder.GetBufferPointer());
        // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
        // Types derived from base::Exception pass as well.
        EXPECT_THROW((Activity{table, *_manager}), base::Exception) << c.label;
    }
}

}  // namespace
}  // namespace ql
