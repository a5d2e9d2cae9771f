#pragma once

#include <memory>

namespace ql {

class Room;

// Signal payload: the current room changed.
struct RoomChanged {
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
