#pragma once

#include <cstdint>

namespace ql {

// Signal payload: the numbers of avatars and spectators in the room changed.
struct RoomCountsChanged {
    std::int32_t AvatarCount = 0;
    std::int32_t MaxAvatarCount = 0;
    std::int32_t SpectatorCount = 0;

    // A room without places is full at once.
    bool IsFull() const { return AvatarCount >= MaxAvatarCount; }
};

}  // namespace ql
