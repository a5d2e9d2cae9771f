#pragma once

#include <memory>

namespace ql {

class Room;

// Signal payload: a room is about to unload.
struct RoomUnloading {
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
