#include "platform/analytics/AnalyticsManager.h"

#include <deque>
#include <mutex>

#include "core/Log.h"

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

void AnalyticsManager::Log(const AnalyticsEvent& event, ProviderMask providers) {
    RecordedEvent recorded{event.Name(), event.GetParameters(), providers};
    std::string line = "Analytics." + recorded.Name;
    for (const auto& [key, value] : recorded.Parameters)
        line += " " + key + "=" + value;
    {
        auto& record = TheRecord();
        std::lock_guard lock(record.mutex);
        if (record.events.size() == MaxRecorded)
            record.events.pop_front();
        record.events.push_back(std::move(recorded));
    }
    ql::Log::Verbose(line);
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
