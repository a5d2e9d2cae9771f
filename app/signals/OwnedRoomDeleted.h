#pragma once

namespace ql {

// Signal payload: a user-owned room was deleted.
struct OwnedRoomDeleted {};

}  // namespace ql
