#pragma once

#include <memory>

namespace ql {

class Room;

// Signal payload: the room's remaining voice time changed.
struct RoomVoiceChatTimeChanged {
    std::shared_ptr<ql::Room> Room;
};

}  // namespace ql
