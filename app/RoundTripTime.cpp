/*
 * Turns times into the text kept in the settings and back, counting fractions in ticks of 100 ns.
 * Parsing accepts more forms than formatting writes, and brings every accepted time to UTC.
 */
#include "app/RoundTripTime.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace ql {

using TimePoint = std::chrono::system_clock::time_point;

std::string FormatRoundTripTime(TimePoint time) {
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            time.time_since_epoch())
            .count();
    std::int64_t seconds = ticks / 10000000;
    std::int64_t fraction = ticks % 10000000;
    // Division rounds toward zero, so times before 1970 need a borrow. Half a second before the
    // epoch is -5000000 ticks, giving second 0 and fraction -5000000, which becomes second -1 and
    // fraction 5000000, or 23:59:59.5000000.
    if (fraction < 0) {
        fraction += 10000000;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(fraction));
    return text;
}

std::optional<TimePoint> ParseRoundTripTime(const std::string& text) {
    int year, month, day, hour, minute, second, used = 0;
    // The count from %n is 19 only if each field has its full width, so "2024-5-01T12:30:45" is
    // refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &used) != 6 ||
        used != 19)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t ticks = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the seventh are read past but dropped, as they are finer than a tick.
            if (digits < 7) {
                ticks = ticks * 10 + (text[at] - '0');
                ++digits;
            }
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        // Pads to seven digits: ".5" is read as 5 and becomes 5000000 ticks, half a second.
        for (; digits < 7; ++digits)
            ticks *= 10;
    }
    int offsetMinutes = 0;
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
        } else if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && text[at + 3] == ':') {
            int oh = 0, om = 0;
            if (std::sscanf(text.c_str() + at + 1, "%2d:%2d", &oh, &om) != 2)
                return std::nullopt;
            offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
        } else {
            return std::nullopt;
        }
    }
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // Local time minus its offset is UTC: 12:00 with "+02:00" has an offset of 120 minutes, so
    // 7200 seconds come off and 10:00 remains.
    const std::time_t seconds = timegm(&utc) - offsetMinutes * 60;
    return TimePoint(std::chrono::seconds(seconds)) +
           std::chrono::duration_cast<TimePoint::duration>(
               std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(ticks));
}

}  // namespace ql
