#pragma once

#include <string>

#include "base/DateTime.h"

namespace ql {

// Date helpers of the client. Pure functions of their arguments and, where
// said, of the clock. Thread-safe.
class DateTimeExtensions {
public:
    // The current local date-time plus expiresIn seconds.
    static base::DateTime ToDateTimeRelative(double expiresIn);
    // start <= time < end, all three in UTC (a value not marked UTC counts as
    // local time).
    static bool IsInRange(const base::DateTime& time, const base::DateTime& start, const base::DateTime& end);
    // Seconds and fractions dropped; the result carries no kind.
    static base::DateTime FloorSeconds(const base::DateTime& time);
    // "yyyy-MM-dd".
    static std::string ToDateString(const base::DateTime& date);
    // Whole years from birthDate to the current UTC date, or to `today`.
    static int GetAge(const base::DateTime& birthDate);
    static int GetAge(const base::DateTime& birthDate, const base::DateTime& today);
    // year * 10,000 + month * 100 + day.
    static int IntDate(const base::DateTime& date);
};

}  // namespace ql
