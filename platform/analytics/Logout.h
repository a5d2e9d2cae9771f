#pragma once

#include <string>

#include "platform/analytics/AnalyticsEvent.h"

namespace ql {

// The user signed out (whether or not the server heard of it).
class Logout final : public AnalyticsEvent {
public:
    std::string Name() const override { return "Logout"; }
    Parameters GetParameters() const override { return {}; }
};

}  // namespace ql
