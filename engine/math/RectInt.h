#pragma once

#include <algorithm>

#include "engine/math/Vector2Int.h"

namespace ql::engine {

// An integer rectangle by a corner and a size that may be negative; its
// minimum and maximum are taken per axis over both ends. Exact equality.
struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    constexpr Vector2Int Min() const { return {std::min(x, x + width), std::min(y, y + height)}; }
    constexpr Vector2Int Max() const { return {std::max(x, x + width), std::max(y, y + height)}; }

    friend constexpr bool operator==(const RectInt&, const RectInt&) = default;
};

}  // namespace ql::engine
