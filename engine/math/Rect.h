/*
 * Keeps a corner and a size, and derives edges and centre from them at each call for point and
 * overlap tests. Sizes are taken as they come: with a negative width XMax() lies below XMin() and
 * Contains is false for every point.
 */
#pragma once

#include "engine/math/Vector2.h"

namespace ql::engine {

// An axis-aligned rectangle by its minimum corner and size; exact equality.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    constexpr float XMin() const { return x; }
    constexpr float YMin() const { return y; }
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }

    // Minimum edges inclusive, maximum edges exclusive.
    constexpr bool Contains(const Vector2& p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
    // Strict comparisons, so rectangles that merely share an edge do not overlap: (0, 0, 1, 1) and
    // (1, 0, 1, 1) fail on 1 < 1.
    constexpr bool Overlaps(const Rect& o) const {
        return o.XMax() > x && o.x < XMax() && o.YMax() > y && o.y < YMax();
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ql::engine
