#pragma once

#include <chrono>
#include <cstdint>

namespace ql::base {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// A calendar date and time of day with a kind, as the managed platform's
// date-time value: ticks of 100 ns since 0001-01-01 00:00 in the proleptic
// Gregorian calendar. Local values are in the device's time zone. A plain,
// immutable value.
class DateTime {
public:
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerDay = TicksPerSecond * 86'400;

    constexpr DateTime() = default;
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {}

    static DateTime UtcNow();
    static DateTime Now();
    static DateTime FromTimePoint(std::chrono::system_clock::time_point time,
                                  DateTimeKind kind = DateTimeKind::Utc);

    int64_t Ticks() const { return _ticks; }
    DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((_ticks / (TicksPerSecond * 3600)) % 24); }
    int Minute() const { return static_cast<int>((_ticks / (TicksPerSecond * 60)) % 60); }
    int Second() const { return static_cast<int>((_ticks / TicksPerSecond) % 60); }

    DateTime AddSeconds(double seconds) const;
    // A UTC value unchanged; a local or unspecified one read as local time.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    std::chrono::system_clock::time_point ToTimePoint() const;

    friend constexpr bool operator==(const DateTime& a, const DateTime& b) { return a._ticks == b._ticks; }
    friend constexpr auto operator<=>(const DateTime& a, const DateTime& b) { return a._ticks <=> b._ticks; }

private:
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

}  // namespace ql::base
