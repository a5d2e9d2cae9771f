// The inventory over the real session, signed in against the loopback main
// server: the session's metadata fills it, change events arrive through the
// notification service, and a recording analytics provider sees the ad
// rewards.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Task.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Currencies.h"
#include "model/items/Item.h"
#include "net/Session.h"
#include "protocol/Socket_generated.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/SignedInInventoryFixture.h"
#include "tests/support/MainServer.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;

// Runs the inventory behind a signed-in session. A test sets the server's metadata before Connect,
// pushes changes afterwards, and waits on the reward list before it reads any count.
class InventorySessionTest : public test::SignedInInventoryTest {
protected:
    // The bytes travel through the loopback server, so nothing has changed yet when this returns.
    // Callers wait with RunUntil.
    void Push(const std::string& fixture) {
        _server.Push(socket::ServerServiceType::Notification, test::ReadInventoryFixture(fixture));
    }

    // Answers -1 for a missing entry, which keeps it apart from an entry held with count 0.
    int32_t EmoteCount(const std::string& id, bool accountBound) const {
        const auto it = _inventory->Items().find(ItemKey(ItemType::Emote, id, accountBound, std::nullopt));
        return it == _inventory->Items().end() ? -1 : it->second->Count();
    }
};

TEST_F(InventorySessionTest, TheSessionsMetadataFillsTheInventoryOnce) {
    test::MainServer::SessionParts parts;
    parts.user = test::ReadInventoryFixture("session_user");
    parts.inventory = test::ReadInventoryFixture("session_inventory");
    parts.event = test::ReadInventoryFixture("session_event");
    // This must come before Connect, because signing in delivers the content that fills the
    // inventory.
    _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    Connect();

    EXPECT_EQ(_updates, 1);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::LuckyTokens, std::nullopt), 25);
    EXPECT_EQ(EmoteCount("emote-wave", true), 1);
    EXPECT_EQ(EmoteCount("emote-dance", false), 3);
    EXPECT_EQ(EmoteCount("emote-dance", true), 1);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    // This is the largest int32_t, where a balance too big for a count ends up.
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Gold, std::nullopt), 2147483647);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::CustomCurrency, "shells"), 40);
    // Failures are logged per kind of item, not per id, so four kinds with unknown or broken
    // records give four lines.
    EXPECT_EQ(_warnings->LinesWith("Failed to add").size(), 4u);
    EXPECT_EQ(_inventory->Items().at(ItemKey(ItemType::Clothing, "shirt-1", true, std::nullopt))->Count(), 1);
    EXPECT_TRUE(_inventory->Items().contains(ItemKey(ItemType::NFT, "nft-1", true, std::nullopt)));
}

TEST_F(InventorySessionTest, PushedChangesUpdateCountsAndAdRewardsAreTracked) {
    test::MainServer::SessionParts parts;
    parts.user = test::ReadInventoryFixture("session_user");
    parts.inventory = test::ReadInventoryFixture("session_inventory");
    _server.SetSessionMetadataContent(test::MainServer::SessionMetadataContent(parts));
    Connect();

    Push("change_dance_minus2");
    Push("change_offerwall_not_applied");
    Push("change_video_reward");
    // All three pushes announce a reward, including the offerwall one that changes no count, so
    // the third reward shows that the earlier changes were handled.
    ASSERT_TRUE(RunUntil([&] { return _rewards.size() == 3; }));
    // 3 copies less 2.
    EXPECT_EQ(EmoteCount("emote-dance", false), 1);
    EXPECT_EQ(_inventory->GetItemCount(CurrencyType::Bubbles, std::nullopt), 150);
    // The fill, the dance change and the video reward make 3. The offerwall event adds none.
    EXPECT_EQ(_updates, 3);
    std::vector<std::string> sources;
    // The source is the last parameter. The offerwall event held two items and so appears twice.
    for (const auto& event : _provider->Events())
        sources.push_back(event.Parameters.back().second);
    EXPECT_EQ(sources, (std::vector<std::string>{"offerwall", "offerwall", "video_ad"}));

    // A change that fails is logged by the session, which goes on.
    Push("change_fails_part_way");
    // The failed change had already added one dance, so this takes 5 from 2 and the entry goes.
    // The failure announces no reward, hence 4 rewards and not 5.
    Push("change_dance_minus5");
    ASSERT_TRUE(RunUntil([&] { return _rewards.size() == 4; }));
    EXPECT_EQ(EmoteCount("emote-dance", false), -1);
    EXPECT_EQ(_session->State(), SessionState::Connected);
}

TEST_F(InventorySessionTest, AnEmptySessionLeavesAnEmptyInventory) {
    Connect();
    EXPECT_EQ(_updates, 1);
    // Entries may exist without any content from the server, but they must hold nothing.
    for (const auto& [key, item] : _inventory->Items())
        EXPECT_EQ(item->Count(), 0) << key.ToString();
    EXPECT_EQ(EmoteCount("emote-dance", false), -1);
}

}  // namespace
}  // namespace ql
