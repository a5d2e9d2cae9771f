// The analytics manager under threads: events logged from several threads
// while providers come and go reach every provider registered throughout,
// each event once.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Task.h"
#include "engine/ScriptableObject.h"
#include "platform/analytics/AnalyticsManager.h"
#include "platform/analytics/IAnalyticsProvider.h"

namespace ql {
namespace {

class CountingProvider final : public IAnalyticsProvider {
public:
    // Relaxed order is enough, since the total is read only after the logging threads have been
    // joined, and the join makes their increments visible.
    void TrackEvent(const std::string&, const AnalyticsEvent::Parameters&) override {
        count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<int> count{0};
};

class PlainEvent final : public AnalyticsEvent {
public:
    std::string Name() const override { return "plain"; }
    Parameters GetParameters() const override { return {{"n", "1"}}; }
};

TEST(AnalyticsManagerThreads, ProvidersComingAndGoingDoNotLoseOrRepeatEvents) {
    auto manager = engine::ScriptableObject::CreateInstance<AnalyticsManager>();
    ASSERT_TRUE(manager->BindAsync(nullptr).IsCompletedSuccessfully());
    auto steady = std::make_shared<CountingProvider>();
    manager->AddProvider(steady);

    constexpr int kThreads = 4;
    constexpr int kEvents = 500;
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done.load()) {
            // A new provider each round; its own count is not checked, since how many events it
            // sees depends on timing.
            auto passing = std::make_shared<CountingProvider>();
            manager->AddProvider(passing);
            manager->RemoveProvider(passing);
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t)
        loggers.emplace_back([] {
            for (int i = 0; i < kEvents; ++i)
                AnalyticsManager::Log(PlainEvent());
        });
    for (auto& thread : loggers)
        thread.join();
    // Set only after the loggers are joined, so providers come and go for the whole of the
    // logging. The churn thread must end before Unbind, as it still uses the manager.
    done = true;
    churn.join();

    // 4 threads times 500 events make 2000. A lower count means a lost event, a higher one a
    // repeated event.
    EXPECT_EQ(steady->count.load(), kThreads * kEvents);
    manager->Unbind();
    AnalyticsManager::ClearRecorded();
}

}  // namespace
}  // namespace ql
