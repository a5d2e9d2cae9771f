#pragma once

#include <string>

namespace ql {

// When and with which version this installation was first seen.
struct FirstSeenAnalyticsData {
    std::string FirstSeenVersion;
    std::string FirstSeenTimestamp;
    std::string FirstSeenDate;
};

}  // namespace ql
