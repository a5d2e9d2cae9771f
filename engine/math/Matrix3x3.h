#pragma once

#include "engine/math/Vector3.h"

namespace ql::engine {

// A 3x3 float matrix by its three columns, for 2D affine transforms in
// homogeneous coordinates. Plain value.
struct Matrix3x3 {
    Vector3 c0{1, 0, 0};
    Vector3 c1{0, 1, 0};
    Vector3 c2{0, 0, 1};

    constexpr Matrix3x3() = default;
    constexpr Matrix3x3(const Vector3& c0_, const Vector3& c1_, const Vector3& c2_)
        : c0(c0_), c1(c1_), c2(c2_) {}
};

}  // namespace ql::engine
