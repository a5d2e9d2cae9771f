#pragma once

#include "engine/math/Vector3.h"
#include "engine/ui/Angle.h"

namespace ql::engine {

// A UI rotation: an angle about an axis (the screen's normal by default).
struct Rotate {
    Angle angle;
    Vector3 axis{0, 0, 1};

    constexpr Rotate() = default;
    constexpr explicit Rotate(const Angle& angle_) : angle(angle_) {}
    constexpr Rotate(const Angle& angle_, const Vector3& axis_) : angle(angle_), axis(axis_) {}
};

}  // namespace ql::engine
