#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ql {

// One analytics event: its name and its parameters in order.
class AnalyticsEvent {
public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    virtual ~AnalyticsEvent() = default;

    virtual std::string Name() const = 0;
    virtual Parameters GetParameters() const = 0;
};

}  // namespace ql
