#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

// Where analytics events go. No analytics provider is linked into this
// build: events are written to the log at verbose level and kept in memory
// (at most MaxRecorded, the oldest dropped) so the client's own code and its
// tests can see what would have been sent.
//
// Threading: any thread; the record is guarded by a lock.
class AnalyticsManager {
public:
    // Selects the providers an event goes to; 0 is the default providers.
    using ProviderMask = std::uint32_t;

    struct RecordedEvent {
        std::string Name;
        AnalyticsEvent::Parameters Parameters;
        ProviderMask Providers = 0;
    };

    static constexpr std::size_t MaxRecorded = 256;

    static void Log(const AnalyticsEvent& event, ProviderMask providers = 0);

    static std::vector<RecordedEvent> Recorded();
    static void ClearRecorded();
};

}  // namespace ql
