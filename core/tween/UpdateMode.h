#pragma once

#include <cstdint>

namespace ql::tweening {

// When the updater advances a tween: once per frame, once per frame after
// all per-frame updates, once per physics step, or only through
// Tween::Update.
enum class UpdateMode : std::uint8_t { Default = 0, Late = 1, Fixed = 2, Manual = 3 };

}  // namespace ql::tweening
