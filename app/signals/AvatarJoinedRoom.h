#pragma once

#include <memory>

namespace ql {

class Avatar2D;
class Room;

// Signal payload: an avatar entered the room.
struct AvatarJoinedRoom {
    std::shared_ptr<Avatar2D> Avatar;
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
