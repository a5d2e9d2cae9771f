/*
 * Holds an integer pair with exact sums and differences; conversion to floats must be asked for
 * with a cast.
 */
#pragma once

#include "engine/math/Vector2.h"

namespace ql::engine {

// A 2D vector of 32-bit integers; exact equality. Plain value.
struct Vector2Int {
    int x = 0, y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

    constexpr Vector2Int operator+(const Vector2Int& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2Int operator-(const Vector2Int& o) const { return {x - o.x, y - o.y}; }
    // Can lose precision: beyond 16777216 a float skips integers, so 16777217 becomes 16777216.
    constexpr explicit operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    friend constexpr bool operator==(const Vector2Int&, const Vector2Int&) = default;
};

}  // namespace ql::engine
