#pragma once

#include <cstdint>

namespace ql {

// The tint of a player's icons in the room information.
enum class RoomInfoPlayerIconsTint : std::int32_t { Speaker = 0, Listener = 1, Muted = 2 };

}  // namespace ql
