/*
 * Converts between float and integer vectors, rectangles and boxes, and does small geometry on
 * them: rounding, snapping, growing, enclosing, distances and a 2D transform. Conversions from
 * float to int pass through Saturate, because casting a NaN or an out-of-range float is undefined,
 * and the vector and box forms are put together from the scalar ones. No state is kept, and
 * results are returned by value except in EncapsulateOrSet, which changes its first argument.
 */
#include "core/extensions/MathExtensions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ql {

namespace {

// Expects a value already rounded by the caller, as the final cast would just drop a fraction. NaN
// gives 0.
int Saturate(float whole) {
    if (std::isnan(whole))
        return 0;
    if (whole <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    // The int maximum, 2147483647, has no exact float and would round up to 2^31, so the test is
    // against that power of two with >=. 3e9 gives 2147483647.
    if (whole >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(whole);
}

}  // namespace

// nearbyint rounds in the default mode, to nearest with halves to even.
int MathExtensions::RoundToInt(float value) {
    // 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return Saturate(std::nearbyint(value));
}
int MathExtensions::FloorToInt(float value) {
    return Saturate(std::floor(value));
}
int MathExtensions::CeilToInt(float value) {
    return Saturate(std::ceil(value));
}

MathExtensions::Vector3 MathExtensions::Abs(const Vector3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
MathExtensions::Vector3 MathExtensions::Reciprocal(const Vector3& v) {
    // A zero component gives an infinity, not an error.
    return {1 / v.x, 1 / v.y, 1 / v.z};
}
MathExtensions::Vector3 MathExtensions::SetSignX(const Vector3& v, bool positive) {
    // Taking the magnitude first makes the result independent of the sign v.x had.
    return {positive ? std::fabs(v.x) : -std::fabs(v.x), v.y, v.z};
}
MathExtensions::Vector3 MathExtensions::ToVector3(const Vector3Int& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
MathExtensions::Vector3Int MathExtensions::FloorToInt(const Vector3& v) {
    return {FloorToInt(v.x), FloorToInt(v.y), FloorToInt(v.z)};
}
MathExtensions::Vector3Int MathExtensions::CeilToInt(const Vector3& v) {
    return {CeilToInt(v.x), CeilToInt(v.y), CeilToInt(v.z)};
}
MathExtensions::Vector3Int MathExtensions::RoundToInt(const Vector3& v) {
    return {RoundToInt(v.x), RoundToInt(v.y), RoundToInt(v.z)};
}
MathExtensions::Rect MathExtensions::ToRect(const RectInt& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
            static_cast<float>(r.height)};
}
// Truncates toward zero, so -1.5 becomes -1 where FloorToInt gives -2. Position and size are cut
// separately: x 1.5 with width 2.5 becomes 1 and 2, moving the right edge from 4 to 3.
MathExtensions::RectInt MathExtensions::ToRectInt(const Rect& r) {
    return {Saturate(std::trunc(r.x)), Saturate(std::trunc(r.y)), Saturate(std::trunc(r.width)),
            Saturate(std::trunc(r.height))};
}
MathExtensions::Rect MathExtensions::Expand(const Rect& r, float amount) {
    // Each side moves by amount, hence twice the amount in the size: x 10, width 4 and amount 1
    // give 9 and 6. A negative amount shrinks, with no stop at zero size.
    return {r.x - amount, r.y - amount, r.width + 2 * amount, r.height + 2 * amount};
}
MathExtensions::Rect MathExtensions::ExpandVertical(const Rect& r, float amount) {
    return {r.x, r.y - amount, r.width, r.height + 2 * amount};
}
MathExtensions::Rect MathExtensions::ExpandHorizontal(const Rect& r, float amount) {
    return {r.x - amount, r.y, r.width + 2 * amount, r.height};
}
MathExtensions::Bounds MathExtensions::Offset(const Bounds& bounds, const Vector3& offset) {
    return Bounds(bounds.center + offset, bounds.Size());
}
MathExtensions::Bounds MathExtensions::ToBounds(const BoundsInt& bounds) {
    const Vector3 size = ToVector3(bounds.size);
    // The integer box is held by its lowest corner, the float one by its center: position 2 with
    // size 3 gives center 3.5.
    return Bounds(ToVector3(bounds.position) + size / 2, size);
}

float MathExtensions::Snap(float v, float snap) {
    // 7.4 with snap 5 is 1.48 steps, rounded to 1, giving 5. Exact halves go to the even step.
    return static_cast<float>(RoundToInt(v / snap)) * snap;
}
MathExtensions::Vector3 MathExtensions::Snap(const Vector3& v, float snap) {
    return {Snap(v.x, snap), Snap(v.y, snap), Snap(v.z, snap)};
}
// d holds divisions per unit: 1.45 at 4 divisions is 5.8 and gives cell 6. SnapToGrid takes the
// floor instead.
MathExtensions::Vector3Int MathExtensions::ToGridUnits(const Vector3& v, const Vector3Int& d) {
    return {RoundToInt(v.x * static_cast<float>(d.x)), RoundToInt(v.y * static_cast<float>(d.y)),
            RoundToInt(v.z * static_cast<float>(d.z))};
}
MathExtensions::Vector3 MathExtensions::SnapToGrid(const Vector3& v, const Vector3Int& d) {
    const auto axis = [](float value, int divisions) {
        const float n = static_cast<float>(divisions);
        // 1.45 at 4 divisions is 5.8, floored to 5, giving 1.25; -0.1 goes down to -0.25. Zero
        // divisions with a finite value give 0 / 0, a NaN.
        return std::floor(value * n) / n;
    };
    return {axis(v.x, d.x), axis(v.y, d.y), axis(v.z, d.z)};
}
MathExtensions::Vector2Int MathExtensions::ExpandRange(const Vector2Int& range, int val) {
    // x is the low end and y the high one: (2, 5) with 7 becomes (2, 7).
    return {std::min(range.x, val), std::max(range.y, val)};
}
bool MathExtensions::InBounds(const Vector3Int& v, const Vector3Int& b) {
    // The upper bound is exclusive, so a size of 4 admits 0 to 3.
    return v.x >= 0 && v.x < b.x && v.y >= 0 && v.y < b.y && v.z >= 0 && v.z < b.z;
}
// The angle is in radians, unlike that of TRS. A quarter turn takes (1, 0) to (0, 1).
MathExtensions::Vector2 MathExtensions::RotateYaw(const Vector2& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
bool MathExtensions::WithinDistance(const Vector3& point1, const Vector3& point2, float distance) {
    // Comparing squares spares a square root. A point at exactly the given distance is not within
    // it.
    return (point1 - point2).SqrMagnitude() < distance * distance;
}
float MathExtensions::DistanceToSegmentClamp(const Vector3& p, const Vector3& p1, const Vector3& p2) {
    constexpr float kFar = std::numeric_limits<float>::max();
    const Vector3 d = p2 - p1;
    const float lengthSquared = d.SqrMagnitude();
    if (lengthSquared == 0)
        return kFar;
    // The position of p's projection along the segment, 0 at p1 and 1 at p2. Beyond either end the
    // result is the largest float, not the distance to that end. From (0,0,0) to (4,0,0), the
    // point (1,3,0) gives t = 4 / 16 and distance 3, while (5,3,0) gives t = 1.25 and the largest
    // float.
    const float t = Vector3::Dot(p - p1, d) / lengthSquared;
    if (t < 0 || t > 1)
        return kFar;
    return (p - (p1 + d * t)).Magnitude();
}
MathExtensions::RectInt MathExtensions::FractionalToRectInt(const Rect& r, int width, int height) {
    const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Fractions are held to 0 to 1, scaled and truncated: 0.25 of 130 is 32.5 and gives 32.
    return {Saturate(std::trunc(unit(r.x) * w)), Saturate(std::trunc(unit(r.y) * h)),
            Saturate(std::trunc(unit(r.width) * w)), Saturate(std::trunc(unit(r.height) * h))};
}
MathExtensions::Rect MathExtensions::Encapsulate(const Rect& r, const Vector2& v) {
    const float x = std::min(v.x, r.x), y = std::min(v.y, r.y);
    // The size is measured from the new corner to the farther edge, so the old right edge stays
    // when x moves left: x 2, width 3 and a point at 0 give x 0, width 5.
    return {x, y, std::max(v.x, r.x + r.width) - x, std::max(v.y, r.y + r.height) - y};
}
MathExtensions::Rect MathExtensions::Encapsulate(const Rect& r, const Rect& o) {
    const float x = std::min(r.x, o.x), y = std::min(r.y, o.y);
    return {x, y, std::max(r.XMax(), o.XMax()) - x, std::max(r.YMax(), o.YMax()) - y};
}
MathExtensions::RectInt MathExtensions::Encapsulate(const RectInt& r, const RectInt& o) {
    const Vector2Int lo{std::min(r.Min().x, o.Min().x), std::min(r.Min().y, o.Min().y)};
    const Vector2Int hi{std::max(r.Max().x, o.Max().x), std::max(r.Max().y, o.Max().y)};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
MathExtensions::RectInt MathExtensions::Encapsulate(const RectInt& r, const Vector2Int& v) {
    const Vector2Int lo{std::min(r.Min().x, v.x), std::min(r.Min().y, v.y)};
    const Vector2Int hi{std::max(r.Max().x, v.x), std::max(r.Max().y, v.y)};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}
void MathExtensions::EncapsulateOrSet(Rect& r, const Rect& other) {
    // An all-zero rectangle counts as not yet set. Without this, collecting {5, 5, 2, 2} into a
    // fresh one would draw in the origin and give {0, 0, 7, 7}.
    r = r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0 ? other : Encapsulate(r, other);
}
// Both faces are pulled in by threshold before rounding outward, so a tiny overshoot claims no
// extra cell. A span from 0.9999 to 3.0001 with threshold 0.001 gives 1 to 3; without it, 0 to 4.
MathExtensions::BoundsInt MathExtensions::ToBoundsInt(const Bounds& bounds, float threshold) {
    const Vector3 t{threshold, threshold, threshold};
    const Vector3Int position = FloorToInt(bounds.Min() + t);
    const Vector3Int max = CeilToInt(bounds.Max() - t);
    return {position, max - position};
}
MathExtensions::BoundsInt MathExtensions::Expand(const BoundsInt& bounds, int size) {
    const Vector3Int grow{size, size, size};
    const Vector3Int min = bounds.Min() - grow;
    const Vector3Int max = bounds.Max() + grow;
    return {min, max - min};
}
int MathExtensions::AngleToCardinalIncrement(float angle) {
    // Whole degrees are reduced to one turn, then cut to full quarters: 89 gives 0, 359 gives 3
    // and 450 gives 1. Negative angles keep their sign, so -90 gives -1.
    return RoundToInt(angle) % 360 / 90;
}

// The angle is in degrees, and the braces list columns. Applied by transform, a point is scaled,
// rotated, then moved: translation (5, 0), angle 90 and scale (2, 2) take (1, 0) to about (5, -2),
// a turn opposite to RotateYaw's.
MathExtensions::Matrix3x3 MathExtensions::TRS(const Vector2& translation, float angle, const Vector2& scale) {
    const double theta = static_cast<double>(angle * 0.017453292f);
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    return {{scale.x * c, -scale.x * s, 0}, {scale.y * s, scale.y * c, 0}, {translation.x, translation.y, 1}};
}
// Treats p as having a third coordinate of 1, which is what lets column c2 add the translation.
// The matrix's bottom row is not used.
MathExtensions::Vector2 MathExtensions::transform(const Matrix3x3& m, const Vector2& p) {
    return {m.c0.x * p.x + m.c1.x * p.y + m.c2.x, m.c0.y * p.x + m.c1.y * p.y + m.c2.y};
}

}  // namespace ql
