/*
 * Builds the display strings that are put into localized texts: numbers, dates, relative times and
 * durations. Numbers and dates are written by the culture of the loaded language, while the
 * clock-like durations take only a negative sign, and that from the process's culture. Relative
 * times look up further texts in the generated key table, so making a value can itself run a
 * complete format through the database. Results are finished strings and do not change when time
 * passes or the language does.
 */
#include "app/localization/LocalizedValue.h"

#include "app/localization/LocalizationManager.h"
#include "app/localization/Strings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ql {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The current language's culture. Formatting before the manager has loaded
// is a caller error; the invariant culture keeps it from failing outright.
const CultureInfo& CurrentCulture() {
    // Both steps can come back null, the database before loading and its culture after that, and
    // either one leads to the invariant culture below.
    if (auto* database = LocalizationManager::Database()) {
        if (const CultureInfo* culture = database->Culture()) {
            return *culture;
        }
    }
    static const auto invariant = CultureInfo::InvariantCulture();
    return *invariant;
}

// A span cut into whole days and what is left over in hours and minutes. For a negative span the
// parts are negative or zero.
struct SpanParts {
    long long days;
    long long hours;
    long long minutes;
};

SpanParts Split(std::chrono::system_clock::duration span) {
    // duration_cast truncates toward zero, as the span's components do.
    auto totalMinutes = std::chrono::duration_cast<minutes>(span).count();
    // The totals are reduced to remainders so that the parts add up: 49 hours 5 minutes gives 2
    // days, 1 hour, 5 minutes.
    auto totalHours = std::chrono::duration_cast<hours>(span).count();
    return {std::chrono::duration_cast<days>(span).count(), totalHours % 24, totalMinutes % 60};
}

// Words a distance in time by its largest unit. The span is expected to be positive in the
// direction asked for; a negative one fails every "at least 1" test and ends in the under-a-minute
// text. The value itself is needed only for the short form beyond 30 days, which shows a date.
LocalizedValue Relative(std::chrono::system_clock::duration span, LocalizedValue::TimePoint value,
                        bool shortForm, bool past) {
    SpanParts parts = Split(span);
    // Used for the short forms: a past distance becomes the value of the time_ago text, a future
    // one stays bare, as in "5m".
    auto wrap = [past](std::string text) -> LocalizedValue {
        if (!past) {
            return LocalizedValue(std::move(text));
        }
        return LocalizedValue(Strings::time_ago.Format(LocalizedValue(std::move(text))));
    };
    if (parts.days >= 1) {
        if (parts.days <= 30) {
            if (shortForm) {
                return wrap(std::to_string(parts.days) + "d");
            }
            if (parts.days <= 6) {
                return LocalizedValue((past ? Strings::num_days_ago : Strings::num_days)
                                          .FormatPlural(static_cast<double>(parts.days)));
            }
            // Whole weeks, rounded down: 13 days count as 1 week, 30 days as 4.
            return LocalizedValue((past ? Strings::num_weeks_ago : Strings::num_weeks)
                                      .FormatPlural(static_cast<double>(parts.days / 7)));
        }
        // Not wrapped, because this is a calendar date and no longer a distance.
        if (shortForm) {
            return LocalizedValue(CurrentCulture().FormatDate(value, "MMM dd"));
        }
        // There is no month step: weeks run on up to 364 days, which is 52 weeks, and years take
        // over at 365.
        if (parts.days < 365) {
            return LocalizedValue((past ? Strings::num_weeks_ago : Strings::num_weeks)
                                      .FormatPlural(static_cast<double>(parts.days / 7)));
        }
        return LocalizedValue((past ? Strings::num_years_ago : Strings::num_years)
                                  .FormatPlural(static_cast<double>(parts.days / 365)));
    }
    if (parts.hours >= 1) {
        if (shortForm) {
            return wrap(std::to_string(parts.hours) + "h");
        }
        return LocalizedValue((past ? Strings::num_hours_ago : Strings::num_hours)
                                  .FormatPlural(static_cast<double>(parts.hours)));
    }
    if (parts.minutes >= 1) {
        if (shortForm) {
            return wrap(std::to_string(parts.minutes) + "m");
        }
        return LocalizedValue((past ? Strings::num_minutes_ago : Strings::num_minutes)
                                  .FormatPlural(static_cast<double>(parts.minutes)));
    }
    if (shortForm) {
        return wrap("<1m");
    }
    return LocalizedValue(Strings::just_now.ToString());
}

}  // namespace

// Numeric returns a value built from a string, so this constructor does not end up calling itself.
LocalizedValue::LocalizedValue(int value) : Value(Numeric(value).Value) {}

namespace {

// The float as the platform makes it a decimal: rounded to 7 significant
// digits (half to even), the most a float holds. 2.675f is 2.67499995... in
// binary and reads 2.675 as a decimal, so it shows as 2.68, not 2.67. The
// result is the double nearest that decimal, which the number formatter
// reads back as the same digits.
double FloatAsDecimal(float value) {
    double exact = value;
    if (!std::isfinite(exact) || exact == 0) {
        return exact;
    }
    // Precision 6 in scientific form means one digit before the point and six after it, seven in
    // all. A float printed this way needs at most 13 characters, so the buffer is large enough.
    char digits[32];
    auto printed = std::to_chars(digits, digits + sizeof digits, exact, std::chars_format::scientific, 6);
    double decimal = exact;
    // Reads up to the end that to_chars reported, since the buffer has no terminating zero.
    std::from_chars(digits, printed.ptr, decimal);
    return decimal;
}

}  // namespace

LocalizedValue::LocalizedValue(float value) : Value(Numeric(FloatAsDecimal(value), 2).Value) {}

// The unit is chosen from the unrounded value, then the culture formats the scaled number and the
// suffix follows it: 1500 abbreviated with one decimal is formatted as 1.5 and gets "K".
LocalizedValue LocalizedValue::Numeric(double value, int decimalPoints, bool abbreviated) {
    const char* suffix = "";
    if (abbreviated) {
        if (value >= 1'000'000) {
            value /= 1'000'000;
            suffix = "M";
        } else if (value >= 1000) {
            value /= 1000;
            suffix = "K";
        }
    }
    return LocalizedValue(CurrentCulture().FormatNumber(value, decimalPoints) + suffix);
}

LocalizedValue LocalizedValue::TimeAgo(TimePoint value, bool shortForm) {
    return Relative(std::chrono::system_clock::now() - value, value, shortForm, true);
}

// The subtraction runs the other way round from TimeAgo, so that a future time gives a positive
// span.
LocalizedValue LocalizedValue::TimeIn(TimePoint value, bool shortForm) {
    return Relative(value - std::chrono::system_clock::now(), value, shortForm, false);
}

LocalizedValue LocalizedValue::TimeSpan(std::chrono::system_clock::duration span) {
    SpanParts parts = Split(span);
    long long secondsPart = std::chrono::duration_cast<seconds>(span).count() % 60;
    long long number = secondsPart;
    const char* unit = " second";
    // Testing against zero instead of "at least 1" lets negative spans find their unit too.
    // Smaller units are dropped: 90 minutes reads "1 hour".
    if (parts.days != 0) {
        number = parts.days, unit = " day";
    } else if (parts.hours != 0) {
        number = parts.hours, unit = " hour";
    } else if (parts.minutes != 0) {
        number = parts.minutes, unit = " minute";
    }
    return LocalizedValue(std::to_string(number) + unit + (number > 1 ? "s" : ""));
}

// Shows the two largest units, or one below a minute: 100000 seconds is 1 day and 27 % 24 = 3
// hours, so "1d 3h". Zero and negative input give "0s".
LocalizedValue LocalizedValue::TimeLeft(int s) {
    std::string text;
    if (s >= 86400) {
        text += std::to_string(s / 86400) + "d ";
        text += std::to_string((s / 3600) % 24) + "h ";
    } else if (s >= 3600) {
        text += std::to_string(s / 3600) + "h ";
        text += std::to_string((s / 60) % 60) + "m ";
    } else if (s >= 60) {
        text += std::to_string(s / 60) + "m ";
        text += std::to_string(s % 60) + "s ";
    } else if (s >= 1) {
        text += std::to_string(s) + "s ";
    } else {
        text = "0s ";
    }
    // Every branch leaves a piece ending in a space, so there is always one to remove.
    text.pop_back();
    return LocalizedValue(std::move(text));
}

LocalizedValue LocalizedValue::MonthAndYear(TimePoint value, bool abbreviated) {
    return LocalizedValue(CurrentCulture().FormatDate(value, abbreviated ? "MMM yyyy" : "MMMM yyyy"));
}

LocalizedValue LocalizedValue::DayAndMonthAndYear(TimePoint value) {
    return LocalizedValue(CurrentCulture().FormatDate(value, "dd MMM yy"));
}

LocalizedValue LocalizedValue::DayAndMonthAndFullYear(TimePoint value) {
    return LocalizedValue(CurrentCulture().FormatDate(value, "dd MMM yyyy"));
}

LocalizedValue LocalizedValue::DayAndMonth(TimePoint value) {
    return LocalizedValue(CurrentCulture().FormatDate(value, "dd MMM"));
}

namespace {

// An integer as the process's culture writes it with at least minDigits
// digits ("{0}" is one, "{0:00}" two): a negative value takes the culture's
// negative sign before its padded digits, so -5 under "00" is "-05".
std::string Integer(int value, int minDigits = 1) {
    // Widened first, because the absolute value of the smallest int does not fit in an int.
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    if (digits.size() < static_cast<size_t>(minDigits)) {
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    }
    return value < 0 ? CultureInfo::CurrentCulture()->NegativeSign() + digits : digits;
}

}  // namespace

// Durations below an hour take the first form whatever their sign, so a
// negative one shows its negative minutes and seconds: -65 is "-1:-05".
LocalizedValue LocalizedValue::HoursMinutesSeconds(int d) {
    if (d < 3600) {
        return LocalizedValue(Integer((d % 3600) / 60) + ":" + Integer(d % 60, 2));
    }
    // Minutes are padded only when hours stand before them: 3725 gives "1:02:05", while 65 gives
    // "1:05".
    return LocalizedValue(Integer(d / 3600) + ":" + Integer((d % 3600) / 60, 2) + ":" + Integer(d % 60, 2));
}

// Seconds are cut off, not rounded, so 59 gives "0m" and 7500 gives "2h 5m".
LocalizedValue LocalizedValue::HoursMinutes(int d) {
    if (d < 3600) {
        return LocalizedValue(Integer((d % 3600) / 60) + "m");
    }
    return LocalizedValue(Integer(d / 3600) + "h " + Integer((d % 3600) / 60) + "m");
}

}  // namespace ql
