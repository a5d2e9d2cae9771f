#pragma once

#include "base/MoveOnlyFunction.h"

namespace ql::tweening {

// A start, pause or stop callback of a tween.
using TweenCallback = base::MoveOnlyFunction<void()>;

}  // namespace ql::tweening
