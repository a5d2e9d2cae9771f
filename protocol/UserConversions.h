#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Home_generated.h"
#include "protocol/Models_generated.h"

namespace ql {

// The conversions that the user service's and the world listings' fields
// need beyond reading them.
class UserConversions {
public:
    // 100-nanosecond intervals: the unit of the date-times counted from
    // 0001-01-01 00:00:00.
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    using TickTime = std::chrono::sys_time<Ticks>;

    // A date-time given as ticks since 0001-01-01 00:00:00 (UTC). 0 is that
    // earliest instant; a count below 0 or past the last instant of the
    // year 9999 names no representable date and gives nullopt.
    static std::optional<TickTime> DateTimeFromTicks(int64_t ticks);

    // How long a mute lasts: the event counts minutes.
    static std::chrono::seconds MuteDuration(int32_t minutes);

    // When something counted in seconds from the message's receipt ends.
    static std::chrono::system_clock::time_point EndsAt(std::chrono::system_clock::time_point receivedAt,
                                                        int64_t endsInSeconds);
    // The same for an optional count: an absent table means no end (or no
    // restock), a table without its value an end at the moment of receipt.
    static std::optional<std::chrono::system_clock::time_point> EndsAt(
        std::chrono::system_clock::time_point receivedAt, const fbs::misc::NullableInt* endsIn);

    // "yyyy-MM-dd" with ASCII digits, whatever the process's locale; a year
    // below 1000 is padded to four digits. A date that does not exist
    // throws ArgumentException.
    static std::string FormatBirthday(std::chrono::year_month_day date);

    // "+{0} {1}": the country calling code and the number as typed.
    static std::string FormatPhoneNumber(int countryCallingCode, std::string_view number);

    struct Rgb {
        uint8_t R = 0;
        uint8_t G = 0;
        uint8_t B = 0;
        friend bool operator==(const Rgb&, const Rgb&) = default;
    };
    // A tile colour: "#" and six hexadecimal digits. Anything else,
    // an absent string included, is no colour.
    static std::optional<Rgb> ParseWidgetColor(const flatbuffers::String* text);

    // The tiles of a widget list in their order, without the entries whose
    // tag names no known tile or whose tile is missing.
    static std::vector<const fbs::home::HomeWidget*> KnownWidgets(
        const flatbuffers::Vector<flatbuffers::Offset<fbs::home::HomeWidget>>* widgets);

    // The pinned entries in their order, without those whose type names no
    // known member or whose member is missing.
    static std::vector<const fbs::user::PinnedActivity*> KnownPinnedActivities(
        const flatbuffers::Vector<flatbuffers::Offset<fbs::user::PinnedActivity>>* pinned);
};

}  // namespace ql
