#pragma once

#include <cstdint>

namespace ql {

// Which server a socket talks to, as diagnostics classify it.
enum class WebSocketType : std::int32_t {
    Session = 0,
    World = 1,
    Unknown = 2,
};

}  // namespace ql
