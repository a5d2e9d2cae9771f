#pragma once

namespace ql {

// Signal payload: the starter room changed.
struct StarterRoomChanged {};

}  // namespace ql
