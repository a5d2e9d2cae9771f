#pragma once

namespace ql {

// Signal payload: the room chat input gained or lost focus.
struct RoomChatFocused {
    bool focusedIn = false;
};

}  // namespace ql
