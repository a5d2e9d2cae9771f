// The event backpack: collectibles by id, counted, found and consumed
// through the inventory, and the inventory's acquisition helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "core/Signal.h"
#include "model/inventory/GameItemExtensions.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Collectible.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "social/events/BackpackManager.h"
#include "social/events/BackpackUpdated.h"
#include "tests/model/inventory/InventoryFixture.h"

namespace ql {
namespace {

class BackpackTest : public test::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The descriptor modules come first, then the inventory's own, and the session data last,
        // when the modules that take it are bound.
        ASSERT_TRUE(BindModules());
        BindInventory();
        // Added before the session is dispatched, so an update raised by the session would be
        // counted too. The first test expects exactly 2 after two additions, which holds only if
        // the session raises none.
        Signal<>::AddListener<BackpackUpdated>({this, &BackpackTest::OnBackpackUpdated});
        DispatchSessionMetadata(test::ReadInventoryFixture("session_user"),
                                test::ReadInventoryFixture("session_inventory"));
    }
    void TearDown() override {
        // Names the same object and method as the AddListener call, and runs while the fixture is
        // still alive, so no signal can reach a destroyed test.
        Signal<>::RemoveListener<BackpackUpdated>({this, &BackpackTest::OnBackpackUpdated});
        InventoryTest::TearDown();
    }
    void OnBackpackUpdated(const BackpackUpdated&) { ++_backpackUpdates; }

    int _backpackUpdates = 0;
};

TEST_F(BackpackTest, CollectiblesGatherByIdAndAreConsumedDownToNone) {
    const auto rewards = test::RewardsOf("change_collectibles");
    const auto first = _backpack->AddCollectibleGameItem(rewards[0]);
    const auto second = _backpack->AddCollectibleGameItem(rewards[1]);
    EXPECT_EQ(_backpackUpdates, 2);
    // The second reward brings 2 of the 5, so the first brought 3. The total builds up on the
    // first item, while the second keeps its own count of 2.
    EXPECT_EQ(_backpack->GetOwnedCount("token-b"), 5);
    // The held item is the first one made; each call answers its own.
    EXPECT_EQ(_backpack->GetCollectibleItem("token-b").get(), first.get());
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->Count(), 2);
    EXPECT_NE(std::dynamic_pointer_cast<CollectibleItem>(first), nullptr);

    // Taking 2 from 5 leaves 3, and the call answers the held item itself, not a copy.
    EXPECT_EQ(_backpack->ConsumeCollectibleAmount("token-b", 2).get(), first.get());
    EXPECT_EQ(_backpack->GetOwnedCount("token-b"), 3);
    // Asking for 7 when 3 are left stops at 0 instead of going to -4, and the item is still
    // returned.
    EXPECT_EQ(_backpack->ConsumeCollectibleAmount("token-b", 7)->Count(), 0);
    EXPECT_EQ(_backpack->GetOwnedCount("token-b"), 0);
    // Two additions and two consumptions make four updates. The calls for an unknown id below add
    // none, as nothing changes.
    EXPECT_EQ(_backpackUpdates, 4);

    EXPECT_EQ(_backpack->ConsumeCollectibleAmount("token-z", 1), nullptr);
    EXPECT_EQ(_backpack->GetOwnedCount("token-z"), 0);
    EXPECT_EQ(_backpack->GetCollectibleItem("token-z"), nullptr);
    EXPECT_EQ(_backpackUpdates, 4);
}

TEST_F(BackpackTest, TheInventoryCountsAndRemovesCollectiblesThroughTheBackpack) {
    // Collectibles live in the backpack, so the number of inventory entries must stay the same
    // after the change, although the counts asked of the inventory do grow.
    const auto entries = _inventory->Items().size();
    DispatchChange("change_collectibles");
    EXPECT_EQ(_inventory->Items().size(), entries);
    EXPECT_EQ(_inventory->GetItemCount(ItemType::Collectible, "token-b"), 5);
    EXPECT_TRUE(_inventory->HasItemCount(ItemType::Collectible, "token-b", 5));
    EXPECT_FALSE(_inventory->HasItemCount(ItemType::Collectible, "token-b", 6));
    const auto rewards = test::RewardsOf("change_collectibles");
    // Asking with a reward gives the total owned under its id, 5, and not the amount that this one
    // reward carries.
    EXPECT_EQ(_inventory->GetItemCount(rewards[0]), 5);
    EXPECT_EQ(_inventory->GetAvailableItemCount(rewards[0]), 5);
    std::shared_ptr<CollectibleItem> held;
    ASSERT_TRUE(_inventory->TryGetItem(ItemType::Collectible, "token-b", held));
    EXPECT_EQ(held.get(), _backpack->GetCollectibleItem("token-b").get());

    // The change above may already have raised updates, so the count is noted here. Removing
    // through the backpack must add no InventoryUpdated: 5 less 4 leaves 1, and the counter stands
    // still.
    const int updates = _updates;
    EXPECT_EQ(_inventory->RemoveItem(ItemType::Collectible, "token-b", 4).get(), held.get());
    EXPECT_EQ(_inventory->GetItemCount(ItemType::Collectible, "token-b"), 1);
    EXPECT_EQ(_updates, updates);
}

TEST_F(BackpackTest, ANewlyAcquiredItemIsHeldJustOnceAndRecent) {
    const auto rewards = test::RewardsOf("change_fails_part_way");
    const GameItem& bow = rewards[2];  // emote-bow, 1, bound
    // Clears any emotes the session brought, so the bow starts out as not held and without an
    // acquisition time.
    _inventory->RemoveAllItemsOfType(ItemType::Emote);
    EXPECT_FALSE(GameItemExtensions::GetAcquiredAt(bow).has_value());
    EXPECT_FALSE(GameItemExtensions::IsNewlyAcquired(bow));

    // Taken before the addition, so the recorded time has a lower bound that does not depend on
    // how fast the test runs.
    const auto before = std::chrono::system_clock::now();
    _inventory->AddItem(bow);
    const auto acquired = GameItemExtensions::GetAcquiredAt(bow);
    ASSERT_TRUE(acquired.has_value());
    EXPECT_GE(*acquired, before);
    // The moment to judge by is passed in, so no waiting is needed. Four minutes after the
    // acquisition still counts as new, and exactly five minutes no longer does.
    EXPECT_TRUE(GameItemExtensions::IsNewlyAcquired(bow, *acquired + std::chrono::minutes(4)));
    EXPECT_FALSE(GameItemExtensions::IsNewlyAcquired(bow, *acquired + std::chrono::minutes(5)));
    // A second bow ends the newness at once: even at the very moment of acquisition, with no time
    // gone by, the answer is now false.
    _inventory->AddItem(bow);
    EXPECT_FALSE(GameItemExtensions::IsNewlyAcquired(bow, *acquired));

    // Currencies have no acquisition time.
    const auto gold = test::RewardsOf("change_offerwall_not_applied")[0];
    EXPECT_FALSE(GameItemExtensions::GetAcquiredAt(gold).has_value());
}

}  // namespace
}  // namespace ql
