/*
 * Compares and formats date-times: the range check converts to UTC first, while the age, text and
 * number helpers read year, month and day as given.
 */
#include "core/extensions/DateTimeExtensions.h"

#include <cstdio>

namespace ql {

base::DateTime DateTimeExtensions::ToDateTimeRelative(double expiresIn) {
    return base::DateTime::Now().AddSeconds(expiresIn);
}

bool DateTimeExtensions::IsInRange(const base::DateTime& time, const base::DateTime& start,
                                   const base::DateTime& end) {
    const auto t = time.ToUniversalTime();
    // The end is excluded, so a moment on the border of two adjoining ranges belongs to the later
    // one alone.
    return start.ToUniversalTime() <= t && t < end.ToUniversalTime();
}

base::DateTime DateTimeExtensions::FloorSeconds(const base::DateTime& time) {
    return base::DateTime(time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(), 0,
                          base::DateTimeKind::Unspecified);
}

std::string DateTimeExtensions::ToDateString(const base::DateTime& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year(), date.Month(), date.Day());
    return text;
}

int DateTimeExtensions::GetAge(const base::DateTime& birthDate) {
    return GetAge(birthDate, base::DateTime::UtcNow());
}

int DateTimeExtensions::GetAge(const base::DateTime& birthDate, const base::DateTime& today) {
    int age = today.Year() - birthDate.Year();
    // The birthday is still to come this year: for a birth on 20 May, 19 May counts one year less
    // and 20 May does not.
    if (today.Month() < birthDate.Month() ||
        (today.Month() == birthDate.Month() && today.Day() < birthDate.Day()))
        --age;
    return age;
}

int DateTimeExtensions::IntDate(const base::DateTime& date) {
    // Month 3 and day 7 add 307, so the numbers sort like the dates.
    return date.Year() * 10000 + date.Month() * 100 + date.Day();
}

}  // namespace ql
