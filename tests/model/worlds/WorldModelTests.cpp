// The world models as the world service's answers build them: listing
// entries, profiles, directory sections and pages, reviews and release
// notes, and the copies the profile screen swaps in.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "app/commands/RoomAddress.h"
#include "model/users/UserManager.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldPages.h"
#include "model/worlds/WorldProfile.h"
#include "model/worlds/WorldReleaseNotes.h"
#include "model/worlds/WorldReview.h"
#include "protocol/World_generated.h"
#include "tests/model/users/UserFixture.h"
#include "tests/model/worlds/WorldFixtures.h"

namespace ql {
namespace {

namespace wire = fbs::networking::socket::world;
using Badge = fbs::room::directory::DirectoryBadge;
using fbs::room::RoomType;
using fbs::world::LikeStatus;
using std::chrono::minutes;
using std::chrono::seconds;

using test::Utc;

// Every test here gets its own set of fixture buffers and, through UserTest, its own _manager. The
// models are built from tables inside those buffers, so both have to outlive them; locals of a
// test body do end before the fixture's members.
class WorldModelTest : public test::UserTest {
protected:
    // Gives the tests a short way to the raw table of an answer when they need the response
    // itself. The reference points into a buffer held by _fixtures and stays valid until the test
    // ends, also when more fixtures are loaded.
    template <class T>
    const T& Load(const std::string& name) {
        return _fixtures.Load<T>(name);
    }

    // Loads and parses the file again on each call, so two calls give separate entries, while the
    // users in them are resolved through the one _manager and are the same objects.
    WorldsPage Featured() {
        return WorldsPage::From(Load<wire::GetFeaturedWorldsResponse>("worlds_featured"), *_manager);
    }
    FollowedWorldsResponse Followed() {
        return FollowedWorldsResponse::From(Load<wire::GetFollowedWorldsResponseV2>("worlds_followed"),
                                            *_manager);
    }
    // Looks the user up by id so that tests can compare pointers, not just contents. Call it after
    // the page that mentions the user has been built. A miss records a failure with the id and the
    // test runs on.
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        EXPECT_TRUE(_manager->TryGetUser(id, user)) << id;
        return user;
    }

    test::WorldFixtureRoots _fixtures;
};

TEST_F(WorldModelTest, AListingEntryReadsEveryFieldOfItsTable) {
    const auto page = Featured();
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(page.Worlds.size(), 3u);
    EXPECT_TRUE(page.HasMore);
    const auto& harbor = *page.Worlds[0];

    EXPECT_EQ(harbor.Id(), "w-harbor");
    // A rented room is listed under its own title; the world keeps its name.
    EXPECT_EQ(harbor.Name(), "Ann's dock");
    EXPECT_EQ(harbor.WorldName(), "Harbor");
    EXPECT_EQ(harbor.ShortDescription(), "Boats and gulls");
    EXPECT_EQ(harbor.ActiveUsersCount(), 12);
    EXPECT_EQ(harbor.LikesCount(), 1500);
    EXPECT_EQ(harbor.DislikesCount(), 20);
    // The total is the sum of both votes: 1500 + 20 = 1520.
    EXPECT_EQ(harbor.TotalVotes(), 1520);
    // The count is shown in whole thousands without a decimal, so 1.5 thousand rounds up to 2K.
    // The unshortened number is still what LikesCount returns.
    EXPECT_EQ(harbor.DisplayLikesCount(), "2K");
    EXPECT_EQ(harbor.IconUrl(), "https://cdn.test/harbor.png");
    EXPECT_EQ(harbor.ThumbnailIconUrl(), "https://cdn.test/harbor-small.png");
    // The location picture is the small one when the entry has it. The cave entry in the next test
    // has none and falls back to its icon.
    EXPECT_EQ(harbor.LocationThumbnailUrl(), "https://cdn.test/harbor-small.png");
    // This is the instant 1,700,000,000 seconds after the Unix epoch.
    EXPECT_EQ(harbor.CreationDate(), Utc(2023, 11, 14, 22, 13, 20));
    EXPECT_EQ(harbor.CreationDate().Kind(), base::DateTimeKind::Utc);
    EXPECT_EQ(harbor.RoomType(), RoomType::ThreeD);
    EXPECT_TRUE(harbor.IsVersionSupported());
    EXPECT_TRUE(harbor.HasNewVersion());
    ASSERT_NE(harbor.Address(), nullptr);
    EXPECT_EQ(harbor.Address()->Value(), "w-harbor");
    // The address built from the wire carries the world's own name, not the rented room's title
    // that Name() shows. An address made by InjectInstanceId takes the title instead.
    EXPECT_EQ(harbor.Address()->Name(), "Harbor");
    EXPECT_EQ(harbor.Address()->InstanceId(), std::nullopt);
    EXPECT_EQ(harbor.Address()->DestinationId(), std::nullopt);
    ASSERT_NE(harbor.AlternateAddress(), nullptr);
    EXPECT_EQ(harbor.AlternateAddress()->Value(), "w-harbor-dev");
    EXPECT_EQ(harbor.AlternateAddress()->RoomType(), RoomType::ThreeDPrivate);
    EXPECT_EQ(harbor.ActiveFriendsCount(), 3);
    ASSERT_EQ(harbor.TopActiveFriends().size(), 2u);
    // The friends are the manager's one object per id, not private copies.
    EXPECT_EQ(harbor.TopActiveFriends()[0], Cached(test::IdOf(1)));
    EXPECT_EQ(harbor.TopActiveFriends()[1], Cached(test::IdOf(2)));
    EXPECT_EQ(harbor.TopActiveFriends()[1]->Name(), "bea");
    EXPECT_EQ(harbor.BoostCount(), 2);
    // Badges and the single flags have to agree: the 18+ badge is present and Requires18Plus() is
    // true, the event badge is absent and IsEventRoom() is false.
    EXPECT_EQ(harbor.Badges(), std::set<Badge>{Badge::Requires18Plus});
    EXPECT_FALSE(harbor.IsEventRoom());
    EXPECT_FALSE(harbor.IsVoiceChatEnabled());
    EXPECT_TRUE(harbor.IsFavorited());
    EXPECT_TRUE(harbor.Requires18Plus());
}

// Uses the other two entries of the featured page: one that leaves out some fields and carries an
// extreme count, and one that has hardly anything set. Each getter must still give a usable value
// or a clear absence.
TEST_F(WorldModelTest, SparseEntriesFallBackToTheirDefaults) {
    const auto page = Featured();
    ASSERT_EQ(page.Worlds.size(), 3u);
    const auto& cave = *page.Worlds[1];
    const auto& plain = *page.Worlds[2];

    EXPECT_EQ(cave.Name(), "Cave");
    EXPECT_EQ(cave.WorldName(), "Cave");
    // Without an owned room there is no separate title, which is why Name() and WorldName() agree
    // above.
    EXPECT_EQ(cave.GetOwnedRoom(), nullptr);
    EXPECT_EQ(cave.ThumbnailIconUrl(), std::nullopt);
    // With no thumbnail the icon stands in here, though ThumbnailIconUrl() itself stays empty, so
    // a caller can still tell that there is no small picture.
    EXPECT_EQ(cave.LocationThumbnailUrl(), "https://cdn.test/cave.png");
    // The wire's unsigned count is taken as signed.
    EXPECT_EQ(cave.LikesCount(), -1);
    // A negative count is printed as it is, with no thousands suffix.
    EXPECT_EQ(cave.DisplayLikesCount(), "-1");
    EXPECT_EQ(cave.RoomType(), RoomType::ThreeDPrivate);
    EXPECT_EQ(cave.Address()->InstanceId(), "i-7");
    EXPECT_EQ(cave.AlternateAddress(), nullptr);
    EXPECT_EQ(cave.Badges(), (std::set<Badge>{Badge::Event, Badge::Requires18Plus}));
    EXPECT_TRUE(cave.IsEventRoom());

    EXPECT_EQ(plain.DisplayLikesCount(), "0");
    EXPECT_TRUE(plain.Badges().empty());
    EXPECT_FALSE(plain.IsEventRoom());
    // An entry's creation date has no "unknown" state: it reads as the epoch. A profile's
    // LastUpdate differs, since zero gives no value there.
    EXPECT_EQ(plain.CreationDate(), Utc(1970, 1, 1));
    EXPECT_TRUE(plain.TopActiveFriends().empty());
    // An absent icon is an empty string, whereas an absent thumbnail is nullopt, so the two need
    // different checks.
    EXPECT_EQ(plain.IconUrl(), "");
    EXPECT_FALSE(plain.IsVersionSupported());
}

// One entry without an address makes the whole page throw; it is neither skipped nor given a null
// address. Building the entries one by one then shows that the second is to blame and that the
// first is fine by itself.
TEST_F(WorldModelTest, AnEntryWithoutARoomAddressFailsItsPage) {
    const auto& response = Load<wire::GetWorldsResponse>("worlds_no_address");
    EXPECT_THROW(WorldsPage::From(response, *_manager), base::InvalidOperationException);
    ASSERT_NE(response.result(), nullptr);
    EXPECT_THROW(WorldInfo(*response.result()->Get(1), *_manager), base::InvalidOperationException);
    EXPECT_EQ(WorldInfo(*response.result()->Get(0), *_manager).Id(), "w-fine");
}

// Sections hold entries of their own, apart from the page's Worlds list. The search answer at the
// end goes through another overload of WorldsPage::From, which fills Worlds and HasMore but leaves
// Sections empty.
TEST_F(WorldModelTest, SectionsComeOnlyWithTheFeaturedPage) {
    const auto page = Featured();
    ASSERT_EQ(page.Sections.size(), 2u);
    const auto& top = *page.Sections[0];
    EXPECT_EQ(top.Id(), "top");
    EXPECT_EQ(top.Title(), "Top worlds");
    EXPECT_EQ(top.Subtitle(), "Most played this week");
    ASSERT_EQ(top.GetWorlds().size(), 2u);
    EXPECT_EQ(top.GetWorlds()[0]->Id(), "w-top-1");
    EXPECT_EQ(top.GetWorlds()[1]->Id(), "w-top-2");
    EXPECT_EQ(top.GetType(), fbs::world::WorldSectionType::HorizontalPages);
    EXPECT_TRUE(top.HasMore());
    EXPECT_EQ(top.BannerImageUrl(), "https://cdn.test/banner.png");
    EXPECT_EQ(top.BannerLinkUrl(), "quillmar://worlds/top");

    // A section may come without a subtitle or worlds; these read as an empty string and an empty
    // list.
    const auto& fresh = *page.Sections[1];
    EXPECT_EQ(fresh.Subtitle(), "");
    EXPECT_TRUE(fresh.GetWorlds().empty());
    EXPECT_EQ(fresh.GetType(), fbs::world::WorldSectionType::Banner);
    EXPECT_FALSE(fresh.HasMore());

    // Update changes the section in place and returns that same object, not a copy. It can be
    // called although page is const, because the page holds pointers and constness does not reach
    // through them.
    auto& renamed = page.Sections[1]->Update("user_id:" + test::IdOf(9));
    EXPECT_EQ(&renamed, page.Sections[1].get());
    EXPECT_EQ(renamed.Id(), "user_id:" + test::IdOf(9));

    const auto search = WorldsPage::From(Load<wire::GetWorldsResponse>("worlds_search"), *_manager);
    ASSERT_EQ(search.Worlds.size(), 1u);
    EXPECT_EQ(search.Worlds[0]->Id(), "w-found");
    EXPECT_TRUE(search.HasMore);
    EXPECT_TRUE(search.Sections.empty());
}

// The first profile has its fields filled, so a getter wired to the wrong field shows up as a
// wrong value. The second is nearly empty and pins down what absence looks like.
TEST_F(WorldModelTest, AFollowedProfileReadsEveryFieldOfItsTable) {
    const auto followed = Followed();
    ASSERT_EQ(followed.Worlds.size(), 2u);
    EXPECT_FALSE(followed.HasMore);
    const auto& garden = *followed.Worlds[0];

    ASSERT_NE(garden.Info(), nullptr);
    EXPECT_EQ(garden.Info()->Id(), "w-garden");
    EXPECT_EQ(garden.Description(), "Flowers everywhere");
    // Owner and active friends are compared by pointer: they must be the manager's cached users,
    // so that a change to a user is seen in every profile that refers to them.
    EXPECT_EQ(garden.Owner(), Cached(test::IdOf(3)));
    EXPECT_EQ(garden.ImageUrls(),
              (std::vector<std::string>{"https://cdn.test/g1.png", "https://cdn.test/g2.png"}));
    EXPECT_EQ(garden.Tags(), (std::vector<std::string>{"calm", "nature"}));
    EXPECT_EQ(garden.TotalVisits(), 900);
    EXPECT_EQ(garden.FollowerCount(), 77);
    EXPECT_TRUE(garden.IsFollowed());
    EXPECT_EQ(garden.GetLikeStatus(), LikeStatus::Liked);
    ASSERT_EQ(garden.ActiveFriends().size(), 1u);
    EXPECT_EQ(garden.ActiveFriends()[0], Cached(test::IdOf(1)));
    // One second after the epoch is a real date, however early. Only zero, tested on the second
    // profile, stands for no update.
    EXPECT_EQ(garden.LastUpdate(), Utc(1970, 1, 1, 0, 0, 1));
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(garden.LastUpdate());
    EXPECT_EQ(garden.LastUpdate()->Kind(), base::DateTimeKind::Utc);
    EXPECT_EQ(garden.ReviewId(), "post-42");
    EXPECT_EQ(garden.TimeSpent(), minutes(90));
    EXPECT_EQ(garden.DescriptionLanguage(), "en");
    EXPECT_TRUE(garden.CanInstantiate());
    EXPECT_EQ(garden.OwnedRoomPrice(), 250);
    EXPECT_EQ(garden.OwnedRoomLimit(), 3);
    EXPECT_EQ(garden.OwnedRoomPlayerLimit(), 16);
    EXPECT_TRUE(garden.IsArchived());

    // Zero is "never updated", not the epoch.
    const auto& gone = *followed.Worlds[1];
    // A followed world can arrive without its listing entry. The profile is kept in the list with
    // a null Info(), so callers have to check before using it.
    EXPECT_EQ(gone.Info(), nullptr);
    EXPECT_EQ(gone.LastUpdate(), std::nullopt);
    EXPECT_EQ(gone.Owner(), nullptr);
    EXPECT_TRUE(gone.ImageUrls().empty());
    EXPECT_EQ(gone.GetLikeStatus(), LikeStatus::None);
}

// Copy takes a new like count and a new dislike count, and an empty optional keeps the old one.
// The result is a new entry that shares its addresses and friends with the source, but two fields
// change on the way: the icon and the world name.
TEST_F(WorldModelTest, AnEntrysCopyShowsTheThumbnailAndSharesTheAddress) {
    const auto page = Featured();
    const auto& harbor = *page.Worlds[0];
    const auto copy = harbor.Copy(7);
    // The copy's icon is the source's thumbnail, so the full-size picture is not carried over.
    EXPECT_EQ(copy->IconUrl(), "https://cdn.test/harbor-small.png");
    EXPECT_EQ(copy->ThumbnailIconUrl(), harbor.ThumbnailIconUrl());
    // The world name is dropped, while the displayed title survives as Name().
    EXPECT_EQ(copy->WorldName(), "");
    EXPECT_EQ(copy->Name(), "Ann's dock");
    // Both addresses are compared as raw pointers: the copy holds the very same address objects.
    EXPECT_EQ(copy->Address().get(), harbor.Address().get());
    EXPECT_EQ(copy->AlternateAddress().get(), harbor.AlternateAddress().get());
    EXPECT_EQ(copy->LikesCount(), 7);
    EXPECT_EQ(copy->DislikesCount(), 20);
    EXPECT_EQ(copy->TopActiveFriends(), harbor.TopActiveFriends());
    EXPECT_EQ(copy->CreationDate(), harbor.CreationDate());
    EXPECT_EQ(copy->Badges(), harbor.Badges());
    EXPECT_TRUE(copy->IsFavorited());
    EXPECT_TRUE(copy->Requires18Plus());
    EXPECT_EQ(copy->BoostCount(), 2);

    // The cave has no thumbnail, so its copy keeps the plain icon. The empty first argument leaves
    // the likes at -1 and only the dislikes become 3.
    const auto caveCopy = page.Worlds[1]->Copy(std::nullopt, 3);
    EXPECT_EQ(caveCopy->IconUrl(), "https://cdn.test/cave.png");
    EXPECT_EQ(caveCopy->LikesCount(), -1);
    EXPECT_EQ(caveCopy->DislikesCount(), 3);
}

// Profile copies take optional values for the follow flag, like status, likes, dislikes,
// followers, review id and time spent, in that order; the ones left out keep the source's value.
// Several other fields are not carried over at all and return to their defaults, so a copy is not
// a full replacement for a freshly loaded profile.
TEST_F(WorldModelTest, AProfilesCopyKeepsTheCountsAndDropsWhatTheValuesLeaveOut) {
    const auto followed = Followed();
    const auto& garden = *followed.Worlds[0];

    const auto unfollowed = garden.Copy(false);
    EXPECT_FALSE(unfollowed->IsFollowed());
    ASSERT_NE(unfollowed->Info(), nullptr);
    // The entry is copied too, which lets the copy have its own vote counts without touching the
    // source. Only the address inside it is shared.
    EXPECT_NE(unfollowed->Info(), garden.Info());
    EXPECT_EQ(unfollowed->Info()->Address(), garden.Info()->Address());
    EXPECT_EQ(unfollowed->Info()->LikesCount(), 40);
    EXPECT_EQ(unfollowed->Info()->DislikesCount(), 2);
    EXPECT_EQ(unfollowed->FollowerCount(), 77);
    EXPECT_EQ(unfollowed->ReviewId(), "post-42");
    EXPECT_EQ(unfollowed->GetLikeStatus(), LikeStatus::Liked);
    EXPECT_EQ(unfollowed->TimeSpent(), minutes(90));
    EXPECT_EQ(unfollowed->Owner(), garden.Owner());
    EXPECT_EQ(unfollowed->ImageUrls(), garden.ImageUrls());
    EXPECT_EQ(unfollowed->TotalVisits(), 900);
    EXPECT_EQ(unfollowed->Description(), "Flowers everywhere");
    // From here on come the fields a copy loses, though the source has values for them: two tags
    // become none, the price of 250 becomes 0, and the archived flag is cleared.
    EXPECT_TRUE(unfollowed->Tags().empty());
    EXPECT_TRUE(unfollowed->ActiveFriends().empty());
    EXPECT_EQ(unfollowed->LastUpdate(), std::nullopt);
    EXPECT_EQ(unfollowed->DescriptionLanguage(), "");
    EXPECT_FALSE(unfollowed->CanInstantiate());
    EXPECT_EQ(unfollowed->OwnedRoomPrice(), 0);
    EXPECT_EQ(unfollowed->OwnedRoomLimit(), 0);
    EXPECT_EQ(unfollowed->OwnedRoomPlayerLimit(), 0);
    EXPECT_FALSE(unfollowed->IsArchived());

    // Each value but the follow flag is replaced: likes go from 40 to 39, dislikes from 2 to 3,
    // followers from 77 to 76. The flag is passed as nullopt and so stays true.
    const auto rated =
        garden.Copy(std::nullopt, LikeStatus::Disliked, 39, 3, 76, std::string("post-43"), seconds(1));
    EXPECT_TRUE(rated->IsFollowed());
    EXPECT_EQ(rated->GetLikeStatus(), LikeStatus::Disliked);
    EXPECT_EQ(rated->Info()->LikesCount(), 39);
    EXPECT_EQ(rated->Info()->DislikesCount(), 3);
    EXPECT_EQ(rated->FollowerCount(), 76);
    EXPECT_EQ(rated->ReviewId(), "post-43");
    EXPECT_EQ(rated->TimeSpent(), seconds(1));
    // The original is left as it was.
    EXPECT_EQ(garden.Info()->LikesCount(), 40);
    EXPECT_EQ(garden.FollowerCount(), 77);

    // A profile without an entry copies into one without an entry.
    EXPECT_EQ(followed.Worlds[1]->Copy(true)->Info(), nullptr);
}

// Injecting an instance id does not edit the address, which other entries may share, but gives the
// entry a new one built from its id, room type and displayed name.
TEST_F(WorldModelTest, AnInjectedInstancePointsTheEntryAtThatInstanceOfItsWorld) {
    const auto page = Featured();
    auto& harbor = *page.Worlds[0];
    // Holding the old address keeps it alive, so the new one cannot land at the same memory
    // location and the pointer comparison below means something.
    const auto before = harbor.Address();

    auto& same = harbor.InjectInstanceId("inst-3");
    EXPECT_EQ(&same, &harbor);
    ASSERT_NE(harbor.Address(), nullptr);
    EXPECT_NE(harbor.Address(), before);
    const RoomAddress& address = *harbor.Address();
    EXPECT_EQ(address.Value(), "w-harbor");
    EXPECT_EQ(address.Type(), RoomAddressType::RoomId);
    EXPECT_EQ(address.RawRoomId(), "w-harbor");
    EXPECT_EQ(address.RoomType(), RoomType::ThreeD);
    // The name now comes from the entry's title, where the wire's address said "Harbor".
    EXPECT_EQ(address.Name(), "Ann's dock");
    EXPECT_EQ(address.DestinationId(), std::nullopt);
    EXPECT_EQ(address.InstanceId(), "inst-3");
    EXPECT_TRUE(address.IsWorld());

    // A profile hands the instance to its entry.
    const auto followed = Followed();
    auto& garden = *followed.Worlds[0];
    EXPECT_EQ(&garden.InjectInstanceId("inst-4"), &garden);
    EXPECT_EQ(garden.Info()->Address()->InstanceId(), "inst-4");
    EXPECT_EQ(garden.Info()->Address()->Name(), "Garden");

    // The profile takes over the given pointer itself, so its entry and the caller's are one
    // object afterwards.
    const auto replacement = std::make_shared<WorldInfo>("w-new", "New", "https://cdn.test/new.png", nullptr);
    EXPECT_EQ(&garden.UpdateWorldInfo(replacement), &garden);
    EXPECT_EQ(garden.Info(), replacement);
}

// An address made from a world takes its value, room type and name from the entry, while
// destination and instance come from the arguments alone.
TEST_F(WorldModelTest, ARoomAddressOfAWorldNamesTheRoomAsItsDestination) {
    const auto page = Featured();
    const auto& cave = *page.Worlds[1];
    const RoomAddress address(cave, std::string("room-5"), std::string("inst-9"));
    EXPECT_EQ(address.Value(), "w-cave");
    EXPECT_EQ(address.Type(), RoomAddressType::RoomId);
    EXPECT_EQ(address.RoomType(), RoomType::ThreeDPrivate);
    EXPECT_EQ(address.Name(), "Cave");
    EXPECT_EQ(address.DestinationId(), "room-5");
    EXPECT_EQ(address.InstanceId(), "inst-9");
    EXPECT_TRUE(address.IsWorld());
    // The joined form consists of value and instance with a colon between them. The destination
    // "room-5" is left out of it.
    EXPECT_EQ(address.ConcatenatedIds(), "w-cave:inst-9");

    // The cave's own address names instance i-7, yet this one has none: an instance is not
    // inherited from the entry.
    const RoomAddress bare(cave, std::nullopt, std::nullopt);
    EXPECT_EQ(bare.DestinationId(), std::nullopt);
    EXPECT_EQ(bare.InstanceId(), std::nullopt);
    EXPECT_EQ(bare.ConcatenatedIds(), "w-cave");
}

// The short constructor has no wire table to read from, so it assumes a 3D room that this client
// supports and leaves the rest empty. The one picture serves as icon and as location thumbnail.
TEST_F(WorldModelTest, AnEntryKnownByNameAndPictureIsASupportedWorld) {
    const auto address = std::make_shared<RoomAddress>(RoomAddressType::RoomId, std::string("w-x"));
    WorldInfo info("w-x", "X", "https://cdn.test/x.png", address);
    EXPECT_EQ(info.IconUrl(), "https://cdn.test/x.png");
    EXPECT_EQ(info.LocationThumbnailUrl(), "https://cdn.test/x.png");
    EXPECT_EQ(info.RoomType(), RoomType::ThreeD);
    EXPECT_TRUE(info.IsVersionSupported());
    EXPECT_EQ(info.Address(), address);
    EXPECT_TRUE(info.TopActiveFriends().empty());
    EXPECT_EQ(info.WorldName(), "");
    EXPECT_FALSE(info.IsFavorited());

    // The setter returns the entry itself, so calls can be chained.
    EXPECT_EQ(&info.UpdateIsFavorite(true), &info);
    EXPECT_TRUE(info.IsFavorited());
    info.UpdateIsFavorite(false);
    EXPECT_FALSE(info.IsFavorited());
}

TEST(WorldReviewTest, PlayTimeShowsItsLargestWholeUnitRounded) {
    // The unit is picked from the unrounded time and only then is the number rounded. So 59 min 40
    // s is still in minutes and gives 59.67, shown as "60m" and not "1h", while 89 min 59 s is
    // 1.4997 hours and gives "1h". The last row is the largest unsigned 32-bit count: 4294967295 /
    // 3600 = 1193046.47 hours.
    const std::vector<std::pair<seconds, std::string>> cases = {
        {minutes(90), "2h"},
        {minutes(60), "1h"},
        {minutes(150), "3h"},  // halves away from zero, not to even
        {minutes(89) + seconds(59), "1h"},
        {minutes(59) + seconds(40), "60m"},
        {seconds(90), "2m"},
        {seconds(60), "1m"},
        {seconds(59), "59s"},
        {seconds(45), "45s"},
        {seconds(0), "0s"},
        {seconds(4294967295), "1193046h"},
    };
    for (const auto& [playTime, expected] : cases)
        EXPECT_EQ(WorldReviewExtensions::ToFormattedPlayTime(WorldReview(LikeStatus::Liked, playTime)),
                  expected)
            << playTime.count();
}

// The cast value 9 names no known status, as a newer server might send; it must fall back to no
// text, just like None.
TEST(WorldReviewTest, OnlyARatedReviewHasARatingText) {
    const std::vector<std::pair<LikeStatus, LocalizedString>> cases = {
        {LikeStatus::Liked, Strings::liked},
        {LikeStatus::Disliked, Strings::disliked},
        {LikeStatus::None, LocalizedString::None},
        {static_cast<LikeStatus>(9), LocalizedString::None},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(WorldReviewExtensions::ToRatingText(WorldReview(status, seconds(0))), expected)
            << static_cast<int>(status);
}

// The table is built in memory here, so no fixture file is needed. The play time is the largest
// 32-bit value and has to stay positive; read as signed it would be -1 second.
TEST(WorldReviewTest, AReviewTableGivesTheRatingAndTheUnsignedPlayTime) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::world::CreateWorldReview(builder, LikeStatus::Disliked, 4294967295u));
    const WorldReview review(*flatbuffers::GetRoot<fbs::world::WorldReview>(builder.GetBufferPointer()));
    EXPECT_EQ(review.GetLikeStatus(), LikeStatus::Disliked);
    EXPECT_EQ(review.PlayTime(), seconds(4294967295));
}

TEST_F(WorldModelTest, AReviewsPageKeepsTheSpecialPostIds) {
    const WorldReviews reviews(Load<wire::GetWorldReviewsResponse>("worlds_reviews"));
    EXPECT_EQ(reviews.SpecialPostIds(), (std::vector<std::string>{"post-7", "post-9"}));
    EXPECT_TRUE(reviews.HasMore());
}

// The dates are converted back to UTC before they are compared, so the expectations hold in
// whatever time zone the test runs. The kind is checked on its own, since the conversion would
// hide it.
TEST_F(WorldModelTest, ReleaseNotesAreDatedInLocalTime) {
    const WorldReleaseNotesPage page(Load<wire::GetWorldReleaseNotesResponse>("worlds_release_notes"));
    EXPECT_TRUE(page.HasMore());
    ASSERT_EQ(page.ReleaseNotes().size(), 2u);
    const auto& latest = *page.ReleaseNotes()[0];
    EXPECT_EQ(latest.Version(), "1.2");
    EXPECT_EQ(latest.ReleaseNotes(), "Boats float now.");
    EXPECT_EQ(latest.CreatedAt().Kind(), base::DateTimeKind::Local);
    // One day after the epoch, that is 86400 seconds.
    EXPECT_EQ(latest.CreatedAt().ToUniversalTime(), Utc(1970, 1, 2));
    const auto& older = *page.ReleaseNotes()[1];
    EXPECT_EQ(older.Version(), "1.1");
    // A note without text gives an empty string and stays in the list.
    EXPECT_EQ(older.ReleaseNotes(), "");
    EXPECT_EQ(older.CreatedAt().ToUniversalTime(), Utc(1970, 1, 1));
}

}  // namespace
}  // namespace ql
