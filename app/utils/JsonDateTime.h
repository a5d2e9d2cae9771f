#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "base/DateTime.h"

namespace ql {

// A time as stored in the client's JSON settings: {"fileTime": n}, n being
// 100-nanosecond intervals since 1601-01-01 00:00 UTC. A plain value.
struct JsonDateTime {
    // Ticks of 1601-01-01 00:00, where file times start.
    static constexpr int64_t FileTimeEpochTicks = 504'911'232'000'000'000;

    int64_t fileTime = 0;

    // A local time is converted to UTC first; an unspecified one is taken
    // as UTC already, so it is stored unchanged.
    static JsonDateTime From(const base::DateTime& time);
    // The instant as a local time.
    base::DateTime ToDateTime() const;

    friend bool operator==(const JsonDateTime&, const JsonDateTime&) = default;
};

void to_json(nlohmann::json& json, const JsonDateTime& value);
// A missing or non-integer "fileTime" throws the parser's type error.
void from_json(const nlohmann::json& json, JsonDateTime& value);

}  // namespace ql
