#include "app/localization/LocalizedValue.h"

#include "app/localization/LocalizationManager.h"
#include "app/localization/Strings.h"

namespace ql {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// The current language's culture. Formatting before the manager has loaded
// is a caller error; the invariant culture keeps it from failing outright.
const CultureInfo& CurrentCulture() {
    if (auto* database = LocalizationManager::Database()) {
        if (const CultureInfo* culture = database->Culture()) {
            return *culture;
        }
    }
    static const auto invariant = CultureInfo::InvariantCulture();
    return *invariant;
}

struct SpanParts {
    long long days;
    long long hours;
    long long minutes;
};

SpanParts Split(std::chrono::system_clock::duration span) {
    // duration_cast truncates toward zero, as the span's components do.
    auto totalMinutes = std::chrono::duration_cast<minutes>(span).count();
    auto totalHours = std::chrono::duration_cast<hours>(span).count();
    return {std::chrono::duration_cast<days>(span).count(), totalHours % 24, totalMinutes % 60};
}

LocalizedValue Relative(std::chrono::system_clock::duration span, LocalizedValue::TimePoint value,
                        bool shortForm, bool past) {
    SpanParts parts = Split(span);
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
            return LocalizedValue((past ? Strings::num_weeks_ago : Strings::num_weeks)
                                      .FormatPlural(static_cast<double>(parts.days / 7)));
        }
        if (shortForm) {
            return LocalizedValue(CurrentCulture().FormatDate(value, "MMM dd"));
        }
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

LocalizedValue::LocalizedValue(int value) : Value(Numeric(value).Value) {}

LocalizedValue::LocalizedValue(float value) : Value(Numeric(static_cast<double>(value), 2).Value) {}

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

LocalizedValue LocalizedValue::TimeIn(TimePoint value, bool shortForm) {
    return Relative(value - std::chrono::system_clock::now(), value, shortForm, false);
}

LocalizedValue LocalizedValue::TimeSpan(std::chrono::system_clock::duration span) {
    SpanParts parts = Split(span);
    long long secondsPart = std::chrono::duration_cast<seconds>(span).count() % 60;
    long long number = secondsPart;
    const char* unit = " second";
    if (parts.days != 0) {
        number = parts.days, unit = " day";
    } else if (parts.hours != 0) {
        number = parts.hours, unit = " hour";
    } else if (parts.minutes != 0) {
        number = parts.minutes, unit = " minute";
    }
    return LocalizedValue(std::to_string(number) + unit + (number > 1 ? "s" : ""));
}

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

std::string TwoDigits(int value) {
    std::string text = std::to_string(value);
    if (value >= 0 && value < 10) {
        text.insert(text.begin(), '0');
    }
    return text;
}

}  // namespace

LocalizedValue LocalizedValue::HoursMinutesSeconds(int d) {
    if (d < 3600) {
        return LocalizedValue(std::to_string((d % 3600) / 60) + ":" + TwoDigits(d % 60));
    }
    return LocalizedValue(std::to_string(d / 3600) + ":" + TwoDigits((d % 3600) / 60) + ":" +
                          TwoDigits(d % 60));
}

LocalizedValue LocalizedValue::HoursMinutes(int d) {
    if (d < 3600) {
        return LocalizedValue(std::to_string((d % 3600) / 60) + "m");
    }
    return LocalizedValue(std::to_string(d / 3600) + "h " + std::to_string((d % 3600) / 60) + "m");
}

}  // namespace ql
