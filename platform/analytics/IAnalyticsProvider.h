#pragma once

#include <string>

#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

// One analytics back end (a vendor SDK's adapter). The analytics manager
// hands every event to each registered provider whose bit is in the event's
// provider mask. None is shipped in this build.
//
// Threading: TrackEvent may be called from any thread, also from several at
// once; no lock of the manager is held while it runs.
class IAnalyticsProvider {
public:
    virtual ~IAnalyticsProvider() = default;

    virtual void TrackEvent(const std::string& name, const AnalyticsEvent::Parameters& parameters) = 0;
};

}  // namespace ql
