#pragma once

namespace ql {

// Signal payload: close the room information panel.
struct RoomInfoDismissRequested {};

}  // namespace ql
