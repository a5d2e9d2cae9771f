#pragma once

namespace ql {

// Signal payload: hide the avatar view behind a full-screen animation.
struct AvatarViewDeactivateRequest {};

}  // namespace ql
