#pragma once

namespace ql {

// The resolution scale of 3D rendering; stored by member name.
enum class RenderScale : int { Low = 0, Medium = 1, High = 2 };

}  // namespace ql
