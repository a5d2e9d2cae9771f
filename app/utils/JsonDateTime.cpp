/*
 * Converts between date-times and JSON file times by shifting the tick origin: one second past the
 * 1601 epoch is stored as 10,000,000.
 */
#include "app/utils/JsonDateTime.h"

#include <nlohmann/json.hpp>

namespace ql {

JsonDateTime JsonDateTime::From(const base::DateTime& time) {
    const auto utc = time.Kind() == base::DateTimeKind::Local ? time.ToUniversalTime() : time;
    return JsonDateTime{utc.Ticks() - FileTimeEpochTicks};
}

base::DateTime JsonDateTime::ToDateTime() const {
    return base::DateTime(fileTime + FileTimeEpochTicks, base::DateTimeKind::Utc).ToLocalTime();
}

void to_json(nlohmann::json& json, const JsonDateTime& value) {
    json = nlohmann::json{{"fileTime", value.fileTime}};
}

void from_json(const nlohmann::json& json, JsonDateTime& value) {
    // at() throws when the key is absent, whereas operator[] on a const object requires it to
    // exist.
    json.at("fileTime").get_to(value.fileTime);
}

}  // namespace ql
