#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Log.h"
#include "model/items/GameItem.h"
#include "model/items/ItemSignals.h"
#include "platform/analytics/AnalyticsEvent.h"
#include "platform/analytics/IAnalyticsProvider.h"
#include "tests/model/items/DescriptorFixtures.h"

namespace ql {

class AnalyticsManager;
class BackpackManager;
class InventoryManager;

namespace test {

// The bytes of a fixture written by flatc from tests/model/inventory/fixtures.
std::vector<uint8_t> ReadInventoryFixture(const std::string& name);

// The game items of a notification ServerContent fixture holding an
// InventoryChangeEventV2.
std::vector<GameItem> RewardsOf(const std::string& fixture);

// An analytics back end that keeps what it is handed.
class RecordingAnalyticsProvider final : public IAnalyticsProvider {
public:
    struct Event {
        std::string Name;
        AnalyticsEvent::Parameters Parameters;
    };

    void TrackEvent(const std::string& name, const AnalyticsEvent::Parameters& parameters) override;
    std::vector<Event> Events() const;

private:
    mutable std::mutex _mutex;
    std::vector<Event> _events;
};

// Every line the client logs at warning level or above.
class WarningRecorder {
public:
    WarningRecorder();
    ~WarningRecorder();
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    std::vector<std::string> Lines() const;
    // The lines that contain `part`.
    std::vector<std::string> LinesWith(const std::string& part) const;

private:
    void Record(LogLevel level, const std::string& line);

    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    Log::LogAddedHandler _handler;
};

// The descriptor modules with the backpack, the analytics manager and the
// inventory bound on top, a recording analytics provider registered and the
// inventory's two signals counted.
class InventoryTest : public DescriptorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds the three modules of the inventory after the descriptor ones.
    void BindInventory();

    // The signal the session raises, over fixture buffers (empty: none).
    void DispatchSessionMetadata(const std::vector<uint8_t>& user, const std::vector<uint8_t>& inventory,
                                 const std::vector<uint8_t>& event = {});
    // A change event as the dispatcher raises it, from a fixture.
    void DispatchChange(const std::string& fixture);

    void OnInventoryUpdated(const InventoryUpdated&);
    void OnRewardReceived(const RewardReceived& signal);

    std::shared_ptr<BackpackManager> _backpack;
    std::shared_ptr<AnalyticsManager> _analytics;
    std::shared_ptr<InventoryManager> _inventory;
    std::shared_ptr<RecordingAnalyticsProvider> _provider = std::make_shared<RecordingAnalyticsProvider>();
    int _updates = 0;
    std::vector<RewardReceived> _rewards;
    std::unique_ptr<WarningRecorder> _warnings;
};

}  // namespace test
}  // namespace ql
