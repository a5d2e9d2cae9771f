#pragma once

#include <memory>

namespace ql {

class Avatar2D;
class Room;

// Signal payload: an avatar left the room.
struct AvatarLeftRoom {
    std::shared_ptr<Avatar2D> Avatar;
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
