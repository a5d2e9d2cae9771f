// What the loading screen shows of a world about to load, built from the
// world service's profiles, and of a place known only by id, icon and name.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/worlds/LoadingInfo.h"
#include "model/worlds/WorldPages.h"
#include "model/worlds/WorldProfile.h"
#include "protocol/World_generated.h"
#include "tests/model/users/UserFixture.h"
#include "tests/model/worlds/WorldFixtures.h"

namespace ql {
namespace {

using OptionalString = std::optional<std::string>;

class LoadingInfoTest : public test::UserTest {
protected:
    FollowedWorldsResponse Profiles() {
        return FollowedWorldsResponse::From(
            _fixtures.Load<fbs::networking::socket::world::GetFollowedWorldsResponseV2>("loading_profiles"),
            *_manager);
    }

    test::WorldFixtureRoots _fixtures;
};

TEST_F(LoadingInfoTest, AWorldShowsItsFirstPictureItsSmallIconAndWhoOwnsIt) {
    const auto profiles = Profiles();
    ASSERT_EQ(profiles.Worlds.size(), 7u);
    struct Case {
        std::size_t profile;
        const char* id;
        OptionalString imageUrl;
        const char* iconUrl;
        const char* name;
        OptionalString ownerName;
    } const cases[] = {
        {0, "w-bay", "https://cdn.test/bay-1.png", "https://cdn.test/bay-small.png", "Bay", "cal"},
        // No pictures: no large image; no small icon: the full one.
        // The creator's name as the server gives it, even an empty one.
        {1, "w-dune", std::nullopt, "https://cdn.test/dune.png", "Dune", ""},
        // A rented room is its renter's; one whose renter is unknown or
        // nameless shows the creator.
        {2, "w-bay", std::nullopt, "https://cdn.test/bay.png", "Dee's pier", "dee"},

        {3, "w-bay", std::nullopt, "https://cdn.test/bay.png", "Open pier", "cal"},
        {4, "w-bay", std::nullopt, "https://cdn.test/bay.png", "Blank pier", "cal"},
        // A world without a creator names nobody.
        {5, "w-moor", std::nullopt, "https://cdn.test/moor.png", "Moor", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        const LoadingInfo info(*profiles.Worlds[c.profile]);
        EXPECT_EQ(info.Id(), c.id);
        EXPECT_EQ(info.ImageUrl(), c.imageUrl);
        EXPECT_EQ(info.IconUrl(), c.iconUrl);
        EXPECT_EQ(info.Name(), c.name);
        EXPECT_EQ(info.OwnerName(), c.ownerName);
        EXPECT_TRUE(info.ShowBetaWarning());
        EXPECT_TRUE(info.IsCancellable());
    }
}

TEST_F(LoadingInfoTest, AProfileWithoutItsListingHasNothingToLoad) {
    const auto profiles = Profiles();
    ASSERT_EQ(profiles.Worlds[6]->Info(), nullptr);
    EXPECT_THROW(LoadingInfo{*profiles.Worlds[6]}, base::InvalidOperationException);
}

// Only a world warns of the beta and offers to cancel; a place known by id,
// icon and name names no owner and shows a missing name as empty.
TEST(LoadingInfoValuesTest, APlaceKnownByIdIconAndNameIsNoWorld) {
    struct Case {
        OptionalString id;
        OptionalString name;
        const char* shownName;
    } const cases[] = {
        {"r-1", "Lobby", "Lobby"},
        {"r-1", std::nullopt, ""},
        {"r-1", "", ""},
        {std::nullopt, "Lobby", "Lobby"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("<none>") + " / " + c.name.value_or("<none>"));
        const LoadingInfo info(c.id, "https://cdn.test/lobby.png", c.name);
        EXPECT_EQ(info.Id(), c.id);
        EXPECT_EQ(info.ImageUrl(), std::nullopt);
        EXPECT_EQ(info.IconUrl(), "https://cdn.test/lobby.png");
        EXPECT_EQ(info.Name(), c.shownName);
        EXPECT_EQ(info.OwnerName(), "");
        EXPECT_FALSE(info.ShowBetaWarning());
        EXPECT_FALSE(info.IsCancellable());
    }
}

}  // namespace
}  // namespace ql
