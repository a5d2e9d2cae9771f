#pragma once

#include "engine/math/Vector4.h"

namespace ql::tweening {

// One easing curve: normalized time and a four-float parameter vector in,
// eased time out. A plain function pointer, so tweens share the curves of
// Easing without allocating.
using EaseDelegate = float (*)(float normalizedTime, const engine::Vector4& param);

}  // namespace ql::tweening
