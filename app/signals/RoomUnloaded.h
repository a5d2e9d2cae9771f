#pragma once

namespace ql {

// Signal payload: the room was unloaded, possibly because the session ended.
struct RoomUnloaded {
    bool SessionEnded = false;
};

}  // namespace ql
