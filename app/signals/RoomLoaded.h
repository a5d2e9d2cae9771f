#pragma once

#include <memory>

namespace ql {

class Room;

// Signal payload: a room finished loading.
struct RoomLoaded {
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
