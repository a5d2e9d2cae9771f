#pragma once

#include "engine/math/Vector3.h"

namespace ql::engine {

// A UI scale transform: one factor per axis.
struct Scale {
    Vector3 value = Vector3::One();

    constexpr Scale() = default;
    constexpr explicit Scale(const Vector3& value_) : value(value_) {}
};

}  // namespace ql::engine
