#pragma once

#include <functional>

namespace ql::tweening {

// A start, pause or stop callback of a tween.
using TweenCallback = std::function<void()>;

}  // namespace ql::tweening
