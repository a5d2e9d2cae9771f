/*
 * Passes each analytics event to the registered providers of the loaded module, then keeps it in a
 * process-wide record and writes it to the log. Log is the entry point and works without a module,
 * because the record belongs to the process and not to the manager. The provider list and the
 * record have separate locks, and neither is held while a provider runs.
 */
#include "platform/analytics/AnalyticsManager.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "base/Task.h"
#include "core/Log.h"
#include "platform/analytics/IAnalyticsProvider.h"

namespace ql {

namespace {

struct Record {
    std::mutex mutex;
    std::deque<AnalyticsManager::RecordedEvent> events;
};

Record& TheRecord() {
    // Never destroyed: events may be logged while the process exits.
    static Record* record = new Record();
    return *record;
}

}  // namespace

void AnalyticsManager::AddProvider(std::shared_ptr<IAnalyticsProvider> provider, ProviderMask mask) {
    if (!provider)
        return;
    std::lock_guard lock(_mutex);
    // Providers are compared by pointer, so two objects of the same class count as two providers.
    const bool known = std::any_of(_providers.begin(), _providers.end(),
                                   [&](const Registration& entry) { return entry.Provider == provider; });
    if (!known)
        _providers.push_back({std::move(provider), mask});
}

void AnalyticsManager::RemoveProvider(const std::shared_ptr<IAnalyticsProvider>& provider) {
    std::lock_guard lock(_mutex);
    std::erase_if(_providers, [&](const Registration& entry) { return entry.Provider == provider; });
}

void AnalyticsManager::Log(const AnalyticsEvent& event, ProviderMask providers) {
    // Name and parameters are read once, so the providers, the record and the log line share the
    // same values.
    RecordedEvent recorded{event.Name(), event.GetParameters(), providers};
    std::string line = "Analytics." + recorded.Name;
    for (const auto& [key, value] : recorded.Parameters)
        line += " " + key + "=" + value;
    if (auto manager = Instance())
        manager->Send(recorded);
    {
        auto& record = TheRecord();
        std::lock_guard lock(record.mutex);
        // Events are added one at a time under this lock, so the size cannot step past the limit:
        // at 256 the oldest goes, and the push brings the count back to 256.
        if (record.events.size() == MaxRecorded)
            record.events.pop_front();
        // The event is given up here, so sending it and building the line must come earlier.
        record.events.push_back(std::move(recorded));
    }
    ql::Log::Verbose(line);
}

void AnalyticsManager::Send(const RecordedEvent& event) {
    // The targets are copied under the lock and called after it, so a provider may add or remove
    // providers from TrackEvent without a deadlock. One removed meanwhile may still get this
    // event; the shared pointer keeps it alive.
    std::vector<std::shared_ptr<IAnalyticsProvider>> targets;
    {
        std::lock_guard lock(_mutex);
        // A provider with mask 2 gets events sent to 0 or to 3 (3 & 2 is 2), but not to 4.
        for (const auto& entry : _providers)
            if (event.Providers == 0 || (entry.Mask & event.Providers) != 0)
                targets.push_back(entry.Provider);
    }
    // A provider that fails must not keep the event from the others.
    for (const auto& provider : targets) {
        try {
            provider->TrackEvent(event.Name, event.Parameters);
        } catch (...) {
            ql::Log::Exception(std::current_exception());
        }
    }
}

base::Task<> AnalyticsManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    co_return;
}

void AnalyticsManager::Unload() {
    std::lock_guard lock(_mutex);
    _providers.clear();
}

std::vector<AnalyticsManager::RecordedEvent> AnalyticsManager::Recorded() {
    auto& record = TheRecord();
    std::lock_guard lock(record.mutex);
    return {record.events.begin(), record.events.end()};
}

void AnalyticsManager::ClearRecorded() {
    auto& record = TheRecord();
    std::lock_guard lock(record.mutex);
    record.events.clear();
}

}  // namespace ql
