// The owned-room models as the world service's listings build them, and the
// access and display names the room settings screen works with.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/utils/ModelExtensions.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "engine/ScriptableObject.h"
#include "model/items/CurrencyCost.h"
#include "model/users/UserManager.h"
#include "model/worlds/OwnedRoom.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldPages.h"
#include "model/worlds/WorldProduct.h"
#include "protocol/Models_generated.h"
#include "protocol/World_generated.h"
#include "tests/model/users/UserFixture.h"
#include "tests/model/worlds/WorldFixtures.h"

namespace ql {
namespace {

namespace wire = fbs::networking::socket::world;
using Policy = OwnedRoomAccessPolicy;

using test::Utc;

// The cases share one path: a named fixture is loaded as a protocol table, turned into a page of
// worlds against the test's user manager, and the resulting rooms are read through their
// accessors. Because the page is built with that manager, the users hanging off a room can be
// compared by pointer with the ones the cache returns. A case therefore builds its listing first
// and looks users up afterwards.
class OwnedRoomModelTest : public test::UserTest {
protected:
    // Hands out a reference rather than a copy, so the result must not be kept beyond the fixture
    // that loaded it.
    template <class T>
    const T& Load(const std::string& name) {
        return _fixtures.Load<T>(name);
    }

    // Builds the page anew on each call, so a case that edits a room leaves nothing behind for the
    // next one.
    std::vector<std::shared_ptr<WorldInfo>> Listing() {
        return WorldsPage::From(Load<wire::GetWorldsResponse>("owned_rooms_listing"), *_manager).Worlds;
    }

    // Looks a user up without creating one, so a user missing from the cache shows as a failure
    // here. It uses EXPECT because the fatal assertions of GoogleTest need a function returning
    // void.
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        EXPECT_TRUE(_manager->TryGetUser(id, user)) << id;
        return user;
    }

    // A member rather than a local of Load, so that what it loaded lasts as long as the test body.
    test::WorldFixtureRoots _fixtures;
};

TEST_F(OwnedRoomModelTest, ARentedRoomReadsEveryFieldOfItsTable) {
    const auto worlds = Listing();
    // Fatal, because the lines below index into the vector and would read past its end on a
    // shorter page.
    ASSERT_EQ(worlds.size(), 3u);
    const auto& entry = *worlds[0];
    // Listed under the room's title; the world keeps its own name.
    EXPECT_EQ(entry.Name(), "Ann's dock");
    EXPECT_EQ(entry.WorldName(), "Harbor");
    EXPECT_EQ(entry.Language(), "pt-BR");

    ASSERT_TRUE(entry.GetOwnedRoom());
    const auto& room = *entry.GetOwnedRoom();
    EXPECT_EQ(room.Id(), "or-dock");
    EXPECT_EQ(room.Title(), "Ann's dock");
    EXPECT_EQ(room.Language(), "pt-BR");
    EXPECT_EQ(room.MaxUsers(), 24);
    EXPECT_FALSE(room.Access().All());
    EXPECT_TRUE(room.Access().Friends());
    EXPECT_FALSE(room.Access().Followers());
    EXPECT_TRUE(room.Access().Crew());
    // The moderators keep the server's order and are the cache's users.
    ASSERT_EQ(room.Moderators().size(), 2u);
    // User 3 comes before user 2, so sorting by id would be noticed. Comparing shared pointers
    // checks identity: an equal copy of the user would fail.
    EXPECT_EQ(room.Moderators()[0], Cached(test::IdOf(3)));
    EXPECT_EQ(room.Moderators()[1], Cached(test::IdOf(2)));
    EXPECT_EQ(room.Moderators()[1]->Name(), "bea");
    ASSERT_TRUE(room.Owner());
    EXPECT_EQ(room.Owner(), Cached(test::IdOf(1)));
    // This is 1700000000 seconds after the epoch, and the creation time below is 1600000000. Two
    // different round values show at once if the two fields are mixed up.
    EXPECT_EQ(room.ExpiresAt(), Utc(2023, 11, 14, 22, 13, 20));
    // Checked apart from the value, so a wrong kind is caught whether or not comparing two times
    // looks at it.
    EXPECT_EQ(room.ExpiresAt().Kind(), base::DateTimeKind::Utc);
    EXPECT_TRUE(room.Expired());
    EXPECT_TRUE(room.WillAutoRenew());
    EXPECT_EQ(room.Description(), "Quiet boats only");
    EXPECT_EQ(room.CreatedAt(), Utc(2020, 9, 13, 12, 26, 40));
    EXPECT_TRUE(room.IsFavorited());
    EXPECT_TRUE(room.Requires18Plus());
    EXPECT_EQ(room.MonthlyHostPrice(), 250);
}

// A room that carries nothing but its access: no owner, no moderators, and
// times of 0 are the epoch itself, not "none".
TEST_F(OwnedRoomModelTest, ABareRoomHasNoOwnerAndExpiresAtTheEpoch) {
    const auto worlds = Listing();
    ASSERT_EQ(worlds.size(), 3u);
    ASSERT_TRUE(worlds[1]->GetOwnedRoom());
    const auto& room = *worlds[1]->GetOwnedRoom();
    EXPECT_EQ(room.Id(), "or-bare");
    EXPECT_EQ(room.Title(), "");
    // The listed name follows the room's title even when that is empty; it does not fall back to
    // the world's name, which is "Cave".
    EXPECT_EQ(worlds[1]->Name(), "");
    EXPECT_EQ(worlds[1]->WorldName(), "Cave");
    // The room is there but its language is blank, which gives an empty string. That differs from
    // the nullopt of the entry without a room at the end of this case.
    EXPECT_EQ(worlds[1]->Language(), "");
    EXPECT_TRUE(room.Access().All());
    EXPECT_FALSE(room.Access().Friends() || room.Access().Followers() || room.Access().Crew());
    EXPECT_TRUE(room.Moderators().empty());
    EXPECT_EQ(room.Owner(), nullptr);
    EXPECT_EQ(room.ExpiresAt(), Utc(1970, 1, 1));
    EXPECT_EQ(room.CreatedAt(), Utc(1970, 1, 1));
    // The epoch is long past and still the room does not count as expired, so Expired() is not
    // worked out by comparing ExpiresAt() with the clock.
    EXPECT_FALSE(room.Expired());
    EXPECT_FALSE(room.WillAutoRenew());

    // A world itself has no room and so no language.
    EXPECT_EQ(worlds[2]->GetOwnedRoom(), nullptr);
    EXPECT_EQ(worlds[2]->Language(), std::nullopt);
}

// An audience the client does not know would be shown and edited wrongly.
TEST_F(OwnedRoomModelTest, ARoomWithoutAccessFailsItsEntry) {
    const auto& answer = Load<wire::GetWorldsResponse>("owned_rooms_no_access");
    // The exception leaves From itself, so the caller gets no page at all rather than a page with
    // that entry left out.
    EXPECT_THROW(WorldsPage::From(answer, *_manager), base::InvalidOperationException);
}

// Starts from the bare room, whose moderator list is empty, so the one moderator found at the end
// can only come from the setter.
TEST_F(OwnedRoomModelTest, AFavouriteAndTheSettableFieldsChangeInPlace) {
    const auto worlds = Listing();
    ASSERT_EQ(worlds.size(), 3u);
    // A reference to the shared room, not a copy; the checks below fetch the room again from its
    // entry to prove that the edits arrived there.
    auto& room = *worlds[1]->GetOwnedRoom();
    room.UpdateIsFavorited(true);
    room.SetMonthlyHostPrice(90);
    room.SetModerators({Cached(test::IdOf(1))});
    // The entry holds the room itself, so every holder sees the change.
    EXPECT_TRUE(worlds[1]->GetOwnedRoom()->IsFavorited());
    EXPECT_EQ(worlds[1]->GetOwnedRoom()->MonthlyHostPrice(), 90);
    ASSERT_EQ(worlds[1]->GetOwnedRoom()->Moderators().size(), 1u);
    // Copying an entry does not copy its room: both point to the same object, so an edit made
    // through the copy also shows in the original.
    EXPECT_EQ(worlds[1]->Copy()->GetOwnedRoom(), worlds[1]->GetOwnedRoom());
}

// The list constructor starts with all flags off and turns on one for each policy it finds. Order
// and repeats make no difference: Followers given twice sets the same single flag, and an empty
// list leaves the room open to nobody.
TEST(OwnedRoomAccessTest, TickedPoliciesSetTheirFlagsOnly) {
    struct Case {
        std::vector<Policy> policies;
        bool all, friends, followers, crew;
    };
    // Everyone does not imply the narrower audiences. Everyone with MyCrew gives all and crew,
    // while friends and followers stay false.
    const std::vector<Case> cases = {
        {{}, false, false, false, false},
        {{Policy::Everyone, Policy::MyCrew}, true, false, false, true},
        {{Policy::MyCrew, Policy::Everyone}, true, false, false, true},
        {{Policy::Friends, Policy::Followers}, false, true, true, false},
        {{Policy::Followers, Policy::Followers}, false, false, true, false},
        {{Policy::Everyone, Policy::Friends, Policy::Followers, Policy::MyCrew}, true, true, true, true},
    };
    for (const auto& c : cases) {
        const OwnedRoomAccess access(c.policies);
        SCOPED_TRACE(testing::Message() << "policies: " << c.policies.size());
        EXPECT_EQ(access.All(), c.all);
        EXPECT_EQ(access.Friends(), c.friends);
        EXPECT_EQ(access.Followers(), c.followers);
        EXPECT_EQ(access.Crew(), c.crew);
    }
    // The four booleans are taken in the order all, friends, followers, crew. The alternating
    // values make a swap of two neighbours visible.
    const OwnedRoomAccess flags(false, true, false, true);
    EXPECT_FALSE(flags.All());
    EXPECT_TRUE(flags.Friends());
    EXPECT_FALSE(flags.Followers());
    EXPECT_TRUE(flags.Crew());
}

TEST_F(OwnedRoomModelTest, EachPolicyHasItsNameAndAnUnknownOneIsNotAvailable) {
    // Database and language are set through static functions and so are not tied to this fixture.
    // Both are in place before the manager is bound.
    LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
    Settings::SetLanguage("en");
    auto localization = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    // Nothing here drives an event loop, so the bind has to be finished by the time it returns;
    // the names below are read straight away.
    ASSERT_TRUE(localization->BindAsync(nullptr).IsCompletedSuccessfully());
    const std::vector<std::pair<Policy, std::string>> cases = {
        {Policy::Everyone, "Everyone"},
        {Policy::Friends, "Friends"},
        {Policy::Followers, "Followers"},
        {Policy::MyCrew, "Only my crew"},
        {static_cast<Policy>(4), "Not available"},
        {static_cast<Policy>(-1), "Not available"},
    };
    // The numbers 4 and -1 name no policy and take the fallback text instead of throwing. The
    // number is printed on failure because two cases share that text.
    for (const auto& [policy, name] : cases)
        EXPECT_EQ(ModelExtensions::ToDisplayName(policy), name) << static_cast<int>(policy);
    // Undoes the static setup, so that tests running later in the same process do not inherit this
    // database or language.
    localization->Unbind();
    LocalizationManager::SetDatabase(nullptr);
    Settings::SetLanguage(std::nullopt);
}

// Whatever the price, a world's product costs gold and nothing else.
TEST_F(OwnedRoomModelTest, AWorldProductIsPricedInGold) {
    // One product is read from a protocol table and the other is built from plain values, so both
    // constructors go through the cost check below.
    const WorldProduct boat(Load<fbs::world::WorldProduct>("owned_products"));
    EXPECT_EQ(boat.WorldId(), "w-harbor");
    EXPECT_EQ(boat.WorldName(), "Harbor");
    EXPECT_EQ(boat.ProductId(), "p-boat");
    EXPECT_EQ(boat.Name(), "Boat");
    EXPECT_EQ(boat.Description(), "A small boat");
    EXPECT_EQ(boat.Price(), 75);
    EXPECT_EQ(boat.ImageUrl(), "https://cdn.test/boat.png");

    // A price of 0 still yields a cost, of type gold and amount 0, rather than no cost or another
    // currency.
    const WorldProduct free("w-cave", "Cave", "p-torch", "Torch", "", 0, "");
    for (const auto* product : {&boat, &free}) {
        const CurrencyCost cost = product->GetCurrencyCost();
        EXPECT_EQ(cost.Type(), CurrencyType::Gold) << product->ProductId();
        EXPECT_EQ(cost.Amount(), product->Price()) << product->ProductId();
        EXPECT_EQ(cost.CustomCurrencyId(), std::nullopt) << product->ProductId();
    }
}

// The two ids are fixed at construction while the context starts out null and is filled in later.
TEST_F(OwnedRoomModelTest, APurchaseUnderWayKeepsItsIdsAndCarriesTheBuyer) {
    PurchasingWorldProduct purchase("w-harbor", "p-boat");
    EXPECT_EQ(purchase.WorldId(), "w-harbor");
    EXPECT_EQ(purchase.ProductId(), "p-boat");
    EXPECT_EQ(purchase.Context(), nullptr);
    const auto buyer = _manager->GetUser(test::IdOf(1), std::string("ann"), nullptr);
    purchase.SetContext(buyer);
    // The context is not handed back as a User, so it is cast before comparing. Equal pointers
    // mean that the purchase carries the very user it was given.
    EXPECT_EQ(std::static_pointer_cast<User>(purchase.Context()), buyer);
}

}  // namespace
}  // namespace ql
