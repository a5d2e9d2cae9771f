#pragma once

#include <cstdint>

namespace ql {

// One retention day of the analytics layer. Day, ReportedTime and
// ReportedCount are members of the analytics layer's own enumerations,
// kept here as their numbers.
struct RetentionEntry {
    std::int32_t Day = 0;
    double CumulativeSessionTime = 0;
    std::int32_t SessionCount = 0;
    std::int32_t ReportedTime = 0;
    std::int32_t ReportedCount = 0;
};

}  // namespace ql
