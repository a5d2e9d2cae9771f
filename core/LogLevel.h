#pragma once

#include <cstdint>

namespace ql {

// How much the client's log writes: a message is written when its level
// number is at most the current level.
enum class LogLevel : std::int32_t {
    None = 0,
    Error = 1,
    Warning = 2,
    Info = 3,
    Verbose = 4,
};

}  // namespace ql
