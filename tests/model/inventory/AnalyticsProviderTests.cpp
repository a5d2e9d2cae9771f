// The analytics manager hands each event to the providers registered with
// it, by provider mask, and keeps its record whether or not it is loaded.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Task.h"
#include "engine/ScriptableObject.h"
#include "platform/analytics/AnalyticsManager.h"
#include "tests/model/inventory/InventoryFixture.h"

namespace ql {
namespace {

// Its parameter map is fixed at one pair, k and v, so a test can check that the parameters reach a
// provider along with the name.
class NamedEvent final : public AnalyticsEvent {
public:
    explicit NamedEvent(std::string name) : _name(std::move(name)) {}
    std::string Name() const override { return _name; }
    Parameters GetParameters() const override { return {{"k", "v"}}; }

private:
    std::string _name;
};

class ThrowingProvider final : public IAnalyticsProvider {
public:
    // Throws on every call, which lets a test see what Log does when a provider fails.
    void TrackEvent(const std::string&, const AnalyticsEvent::Parameters&) override {
        throw std::runtime_error("vendor failure");
    }
};

// Keeps the order in which the provider got the events, so comparing the result checks order and
// number as well as names.
std::vector<std::string> NamesOf(const test::RecordingAnalyticsProvider& provider) {
    std::vector<std::string> names;
    for (const auto& event : provider.Events())
        names.push_back(event.Name);
    return names;
}

class AnalyticsProviderTest : public test::DescriptorTest {
protected:
    void SetUp() override {
        DescriptorTest::SetUp();
        // The record is reached through static calls and outlives any one manager, so it is
        // emptied before and after each test. Otherwise the size checks below would count events
        // from earlier tests.
        AnalyticsManager::ClearRecorded();
        _manager = engine::ScriptableObject::CreateInstance<AnalyticsManager>();
        ASSERT_TRUE(_manager->BindAsync(nullptr).IsCompletedSuccessfully());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp ended early, so the manager may still be null
        // here.
        if (_manager)
            _manager->Unbind();
        _manager.reset();
        AnalyticsManager::ClearRecorded();
        DescriptorTest::TearDown();
    }

    std::shared_ptr<AnalyticsManager> _manager;
};

TEST_F(AnalyticsProviderTest, EventsGoToTheProvidersTheirMaskNames) {
    auto everyDefault = std::make_shared<test::RecordingAnalyticsProvider>();
    auto first = std::make_shared<test::RecordingAnalyticsProvider>();
    auto second = std::make_shared<test::RecordingAnalyticsProvider>();
    _manager->AddProvider(everyDefault);
    _manager->AddProvider(first, 0b01);
    _manager->AddProvider(second, 0b10);

    // An event logged without a mask reaches all three providers. With 0b01 it reaches only the
    // first, and 0b11 shares one bit with 0b01 and one with 0b10, so both masked providers get it.
    // The provider added without a mask gets neither masked event.
    AnalyticsManager::Log(NamedEvent("plain"));
    AnalyticsManager::Log(NamedEvent("to-first"), 0b01);
    AnalyticsManager::Log(NamedEvent("to-both"), 0b11);

    EXPECT_EQ(NamesOf(*everyDefault), std::vector<std::string>{"plain"});
    EXPECT_EQ(NamesOf(*first), (std::vector<std::string>{"plain", "to-first", "to-both"}));
    EXPECT_EQ(NamesOf(*second), (std::vector<std::string>{"plain", "to-both"}));
    EXPECT_EQ(first->Events()[0].Parameters, (AnalyticsEvent::Parameters{{"k", "v"}}));
    // Each event is recorded once, however many providers received it: three calls, three records.
    EXPECT_EQ(AnalyticsManager::Recorded().size(), 3u);
}

TEST_F(AnalyticsProviderTest, AProviderIsRegisteredOnceAndCanLeave) {
    auto provider = std::make_shared<test::RecordingAnalyticsProvider>();
    _manager->AddProvider(provider);
    // Had this registration counted, "a" could arrive twice, or "masked" could arrive through the
    // 0b100 bit.
    _manager->AddProvider(provider, 0b100);
    AnalyticsManager::Log(NamedEvent("a"));
    AnalyticsManager::Log(NamedEvent("masked"), 0b100);
    _manager->RemoveProvider(provider);
    AnalyticsManager::Log(NamedEvent("b"));
    // The second registration was ignored, mask included.
    EXPECT_EQ(NamesOf(*provider), std::vector<std::string>{"a"});
}

TEST_F(AnalyticsProviderTest, AFailingProviderDoesNotKeepEventsFromTheOthers) {
    auto provider = std::make_shared<test::RecordingAnalyticsProvider>();
    // The failing provider is registered ahead of the recording one, so an exception that ended
    // the delivery early would show as a missing "a".
    _manager->AddProvider(std::make_shared<ThrowingProvider>());
    _manager->AddProvider(provider);
    EXPECT_NO_THROW(AnalyticsManager::Log(NamedEvent("a")));
    EXPECT_EQ(NamesOf(*provider), std::vector<std::string>{"a"});
}

TEST_F(AnalyticsProviderTest, UnloadingDropsProvidersButTheRecordGoesOn) {
    auto provider = std::make_shared<test::RecordingAnalyticsProvider>();
    _manager->AddProvider(provider);
    _manager->Unbind();
    AnalyticsManager::Log(NamedEvent("after"));
    ASSERT_TRUE(_manager->BindAsync(nullptr).IsCompletedSuccessfully());
    AnalyticsManager::Log(NamedEvent("reloaded"));
    // Covers both events: "after" was logged while unbound, and "reloaded" after a new bind, which
    // does not bring the old provider back.
    EXPECT_TRUE(provider->Events().empty());
    const auto recorded = AnalyticsManager::Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].Name, "after");
}

}  // namespace
}  // namespace ql
