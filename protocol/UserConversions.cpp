/*
 * Converts field values of user and home messages into forms the client can use, and formats dates
 * and phone numbers for requests. The functions keep no state. Bad incoming data gives nullopt or
 * is left out of a list, while a bad date handed to FormatBirthday throws.
 */
#include "protocol/UserConversions.h"

#include <cstdio>

#include "base/Exceptions.h"
#include "base/Hex.h"

namespace ql {

namespace {

using std::chrono::sys_days;

// 0001-01-01 and the last tick of 9999-12-31, counted from the Unix epoch.
constexpr auto kFirstDay = sys_days(std::chrono::year(1) / 1 / 1);
// The range is taken up to the first day of year 10000 and one tick is subtracted, which gives
// 3,155,378,975,999,999,999 as the largest valid count.
constexpr auto kDayAfterLast = sys_days(std::chrono::year(10000) / 1 / 1);
constexpr int64_t kMaxTicks =
    std::chrono::duration_cast<UserConversions::Ticks>(kDayAfterLast - kFirstDay).count() - 1;

}  // namespace

std::optional<UserConversions::TickTime> UserConversions::DateTimeFromTicks(int64_t ticks) {
    if (ticks < 0 || ticks > kMaxTicks)
        return std::nullopt;
    // kFirstDay lies before the Unix epoch, so its offset is negative. A count of
    // 621,355,968,000,000,000 ticks cancels it exactly and gives 1970-01-01 00:00:00.
    return TickTime(std::chrono::duration_cast<Ticks>(kFirstDay.time_since_epoch()) + Ticks(ticks));
}

std::chrono::seconds UserConversions::MuteDuration(int32_t minutes) {
    // The conversion to seconds is implicit and exact: 5 minutes become 300 seconds.
    return std::chrono::minutes(minutes);
}

std::chrono::system_clock::time_point UserConversions::EndsAt(
    std::chrono::system_clock::time_point receivedAt, int64_t endsInSeconds) {
    // A negative count is accepted and gives a moment before receivedAt.
    return receivedAt + std::chrono::seconds(endsInSeconds);
}

std::optional<std::chrono::system_clock::time_point> UserConversions::EndsAt(
    std::chrono::system_clock::time_point receivedAt, const fbs::misc::NullableInt* endsIn) {
    if (endsIn == nullptr)
        return std::nullopt;
    return EndsAt(receivedAt, endsIn->value());
}

std::string UserConversions::FormatBirthday(std::chrono::year_month_day date) {
    const int year = static_cast<int>(date.year());
    // ok() refuses dates such as 30 February. The year limits also keep the text at ten
    // characters, which the buffer below relies on.
    if (!date.ok() || year < 1 || year > 9999)
        throw base::ArgumentException("The date of birth is not a date between the years 1 and 9999.",
                                      base::Parameter{"date"});
    // printf's integer conversions never use the locale's digits.
    char text[11];
    // Four digits, two pairs of digits and two hyphens make 10 characters, and the terminator
    // fills the eleventh. 5 March 987 becomes "0987-03-05".
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    return text;
}

std::string UserConversions::FormatPhoneNumber(int countryCallingCode, std::string_view number) {
    // Neither part is checked or normalised: 44 and "20 555" give "+44 20 555".
    std::string text = "+" + std::to_string(countryCallingCode) + " ";
    text.append(number);
    return text;
}

std::optional<UserConversions::Rgb> UserConversions::ParseWidgetColor(const flatbuffers::String* text) {
    // The length is tested before any character is read, so the indexes 1 to 6 used below are
    // inside the string.
    if (text == nullptr || text->size() != 7 || text->c_str()[0] != '#')
        return std::nullopt;
    uint8_t channels[3];
    // Channel i takes the digits at 1 + 2i and 2 + 2i. In "#FF8000" the second channel reads "80",
    // 8 * 16 + 0 = 128, and the result is 255, 128, 0.
    for (int i = 0; i < 3; ++i) {
        const int high = base::HexDigitValue(text->c_str()[1 + 2 * i]);
        const int low = base::HexDigitValue(text->c_str()[2 + 2 * i]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::vector<const fbs::home::HomeWidget*> UserConversions::KnownWidgets(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::home::HomeWidget>>* widgets) {
    // The pointers refer into the message's buffer, so the list must not outlive it.
    std::vector<const fbs::home::HomeWidget*> known;
    if (widgets == nullptr)
        return known;
    for (const auto* widget : *widgets) {
        // Each accessor returns null when the tag names another type and also when the tile is
        // absent, so one test covers both cases. A new kind of tile has to be added here or it is
        // dropped.
        const bool present = widget->widget_as_ListWidget() != nullptr ||
                             widget->widget_as_EventWidget() != nullptr ||
                             widget->widget_as_StaticWidget() != nullptr;
        if (present)
            known.push_back(widget);
    }
    return known;
}

std::vector<const fbs::user::PinnedActivity*> UserConversions::KnownPinnedActivities(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::user::PinnedActivity>>* pinned) {
    std::vector<const fbs::user::PinnedActivity*> known;
    if (pinned == nullptr)
        return known;
    for (const auto* entry : *pinned) {
        // The generated lookup gives an empty name for a tag it does not know. NONE does have a
        // name, so it needs its own test.
        const std::string name = fbs::user::EnumNameAnyPinnedActivity(entry->data_type());
        if (!name.empty() && entry->data_type() != fbs::user::AnyPinnedActivity::NONE &&
            entry->data() != nullptr)
            known.push_back(entry);
    }
    return known;
}

}  // namespace ql
