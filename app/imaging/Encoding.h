#pragma once

namespace ql {

// The formats ImageUtils encodes to.
enum class Encoding : int { WebP = 0 };

}  // namespace ql
