#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "app/text/TextLimits.h"

namespace ql {

// An argument of a localized text: a string already fit for display. The
// static operations turn numbers, durations and dates into such strings in
// the current language's culture (the invariant culture while no language is
// loaded). Main thread, like the rest of the localization layer.
struct LocalizedValue {
    using TimePoint = std::chrono::system_clock::time_point;

    LocalizedValue() = default;
    // A text value is kept as it is, up to TextLimits::MaxInputLength bytes;
    // a longer one is cut there, since it ends up in rich text.
    LocalizedValue(std::string value) : Value(std::move(value)) {
        if (Value.size() > TextLimits::MaxInputLength) {
            Value.resize(TextLimits::Cap(Value).size());
        }
    }
    LocalizedValue(std::string_view value) : Value(TextLimits::Cap(value)) {}
    LocalizedValue(const char* value) : LocalizedValue(std::string_view(value != nullptr ? value : "")) {}
    // Whole numbers show without decimals; floats with two, once rounded to
    // the seven digits a float holds.
    LocalizedValue(int value);
    LocalizedValue(float value);

    operator const std::string&() const { return Value; }
    friend bool operator==(const LocalizedValue&, const LocalizedValue&) = default;

    static const LocalizedValue None;

    // "N<decimalPoints>" in the current culture; abbreviated, values of a
    // million and up are shown in millions with "M", of a thousand and up in
    // thousands with "K" (negative values never).
    static LocalizedValue Numeric(double value, int decimalPoints = 0, bool abbreviated = false);

    // Relative past or future time, measured from now.
    static LocalizedValue TimeAgo(TimePoint value, bool shortForm = true);
    static LocalizedValue TimeIn(TimePoint value, bool shortForm = true);

    // English: "1 day", "3 hours", "0 second"; the first non-zero unit.
    static LocalizedValue TimeSpan(std::chrono::system_clock::duration span);

    // Compact countdown: "1d 4h", "23h 59m", "2m 5s", "59s", "0s".
    static LocalizedValue TimeLeft(int secondsLeft);

    static LocalizedValue MonthAndYear(TimePoint value, bool abbreviated = false);
    static LocalizedValue DayAndMonthAndYear(TimePoint value);
    static LocalizedValue DayAndMonthAndFullYear(TimePoint value);
    static LocalizedValue DayAndMonth(TimePoint value);

    // "1:05" or "25:00:00".
    static LocalizedValue HoursMinutesSeconds(int durationSeconds);
    // "0m" or "2h 5m".
    static LocalizedValue HoursMinutes(int durationSeconds);

    std::string Value;
};

inline const LocalizedValue LocalizedValue::None{};

}  // namespace ql
