#pragma once

namespace ql {

// Signal payload: a user-owned room was created.
struct OwnedRoomCreated {};

}  // namespace ql
