#pragma once

#include "engine/math/Vector3.h"

namespace ql::engine {

// A 3D vector of 32-bit integers; exact equality. Plain value.
struct Vector3Int {
    int x = 0, y = 0, z = 0;

    constexpr Vector3Int() = default;
    constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}

    constexpr Vector3Int operator+(const Vector3Int& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3Int operator-(const Vector3Int& o) const { return {x - o.x, y - o.y, z - o.z}; }

    friend constexpr bool operator==(const Vector3Int&, const Vector3Int&) = default;
};

}  // namespace ql::engine
