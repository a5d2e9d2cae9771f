#pragma once

namespace ql {

// The user's choice between looks and battery life; stored as its number.
enum class GraphicsQuality : int { Quality = 0, Default = 1, Performance = 2 };

}  // namespace ql
