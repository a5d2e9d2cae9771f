/*
 * Converts between calendar dates, system clock time points and a count of 100-nanosecond ticks.
 * The constructor and the date getters go through a pair of day-number conversions relative to
 * 1970-01-01, and the tick value of that day links the two scales. Changes between local time and
 * UTC shift the ticks by the offset the system's time zone data gives for that instant.
 */
#include "base/DateTime.h"

#include <time.h>

#include <cmath>

#include "base/Exceptions.h"

namespace ql::base {

namespace {

// Days from 1970-01-01 of a civil date, and back (Gregorian, proleptic).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end. For 1970-01-01, y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Subtracting 146096 from negative values makes the division round down, which keeps doe
    // within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 is January; January and February then belong to the
    // next calendar year, which the line below adds.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Ticks of 1970-01-01 00:00.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

int64_t LocalOffsetSeconds(time_t utc) {
    tm local{};
    localtime_r(&utc, &local);
    return local.tm_gmtoff;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : _kind(kind) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        throw ArgumentOutOfRangeException(
            "Year, Month, and Day parameters describe an un-representable DateTime.");
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int y, m, d;
    CivilFromDays(days, y, m, d);
    // The range check admits day 31 in every month, so impossible dates are caught by converting
    // back: 30 February 2023 returns as 2 March, and the month differs. An excess day can't reach
    // beyond the following month, so comparing months is enough.
    if (m != month)
        throw ArgumentOutOfRangeException(
            "Year, Month, and Day parameters describe an un-representable DateTime.");
    _ticks = kUnixEpochTicks + days * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond;
}

DateTime DateTime::FromTimePoint(std::chrono::system_clock::time_point time, DateTimeKind kind) {
    // The cast drops any fraction of a tick. The kind is only attached as a label; no offset is
    // applied.
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
                           time.time_since_epoch())
                           .count();
    return DateTime(kUnixEpochTicks + ticks, kind);
}

DateTime DateTime::UtcNow() {
    return FromTimePoint(std::chrono::system_clock::now(), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

int DateTime::Year() const {
    int y, m, d;
    // Division truncates toward zero, so one day is subtracted when the remainder is negative: one
    // tick before the epoch gives day -1, 31 December 1969, not day 0.
    CivilFromDays((_ticks - kUnixEpochTicks) / TicksPerDay - ((_ticks - kUnixEpochTicks) % TicksPerDay < 0),
                  y, m, d);
    return y;
}

int DateTime::Month() const {
    int y, m, d;
    CivilFromDays((_ticks - kUnixEpochTicks) / TicksPerDay - ((_ticks - kUnixEpochTicks) % TicksPerDay < 0),
                  y, m, d);
    return m;
}

int DateTime::Day() const {
    int y, m, d;
    CivilFromDays((_ticks - kUnixEpochTicks) / TicksPerDay - ((_ticks - kUnixEpochTicks) % TicksPerDay < 0),
                  y, m, d);
    return d;
}

DateTime DateTime::AddSeconds(double seconds) const {
    // Rounds to the nearest tick and keeps the kind; negative seconds move back in time.
    return DateTime(_ticks + static_cast<int64_t>(std::llround(seconds * TicksPerSecond)), _kind);
}

std::chrono::system_clock::time_point DateTime::ToTimePoint() const {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>(_ticks - kUnixEpochTicks)));
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc)
        return *this;
    // The offset in force at that local time: taken at the instant the
    // wall-clock value would be in UTC, then corrected once.
    const int64_t wall = (_ticks - kUnixEpochTicks) / TicksPerSecond;
    int64_t offset = LocalOffsetSeconds(static_cast<time_t>(wall));
    // Suppose the offset goes from 1 to 2 hours at 01:00 UTC. For local 01:30 the first lookup, at
    // 01:30 UTC, gives 2 hours; the second, at 23:30 UTC the day before, gives 1 hour, and the
    // result is 00:30 UTC.
    offset = LocalOffsetSeconds(static_cast<time_t>(wall - offset));
    return DateTime(_ticks - offset * TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    // Any kind other than Local is taken to be UTC here, just as ToUniversalTime takes any kind
    // other than Utc to be local.
    if (_kind == DateTimeKind::Local)
        return *this;
    const int64_t utc = (_ticks - kUnixEpochTicks) / TicksPerSecond;
    // The offset is looked up in whole seconds but added to the full ticks, so the fraction of a
    // second survives.
    return DateTime(_ticks + LocalOffsetSeconds(static_cast<time_t>(utc)) * TicksPerSecond,
                    DateTimeKind::Local);
}

}  // namespace ql::base
