#pragma once

#include <cstdint>

namespace ql {

// The microphone icon shown beside a player in the room information.
enum class RoomInfoPlayerMicrophoneIcon : std::int32_t { Disabled = 0, Muted = 1, Unmuted = 2 };

}  // namespace ql
