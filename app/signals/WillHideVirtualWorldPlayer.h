#pragma once

namespace ql {

// Signal payload: the 3D world view is about to be hidden.
struct WillHideVirtualWorldPlayer {};

}  // namespace ql
