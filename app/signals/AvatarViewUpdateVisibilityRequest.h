#pragma once

namespace ql {

// Signal payload: re-evaluate the visibility of the avatar view behind a full-screen
// animation.
struct AvatarViewUpdateVisibilityRequest {};

}  // namespace ql
