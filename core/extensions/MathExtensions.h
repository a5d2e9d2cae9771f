#pragma once

#include "engine/math/Bounds.h"
#include "engine/math/BoundsInt.h"
#include "engine/math/Matrix3x3.h"
#include "engine/math/Rect.h"
#include "engine/math/RectInt.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"

namespace ql {

// Pure operations on the engine's vectors, rectangles, bounds and plain
// numbers. Rounding to an integer sends halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); results beyond the 32-bit range
// saturate. Safe on any thread.
class MathExtensions {
public:
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;
    using Vector4 = engine::Vector4;
    using Vector2Int = engine::Vector2Int;
    using Vector3Int = engine::Vector3Int;
    using Rect = engine::Rect;
    using RectInt = engine::RectInt;
    using Bounds = engine::Bounds;
    using BoundsInt = engine::BoundsInt;
    using Matrix3x3 = engine::Matrix3x3;

    static int RoundToInt(float value);
    static int FloorToInt(float value);
    static int CeilToInt(float value);

    static Vector3 Abs(const Vector3& v);
    static Vector3 Reciprocal(const Vector3& v);
    static Vector3 ZeroX(const Vector3& v) { return {0, v.y, v.z}; }
    static Vector3 ZeroY(const Vector3& v) { return {v.x, 0, v.z}; }
    static Vector3 ZeroZ(const Vector3& v) { return {v.x, v.y, 0}; }
    static Vector3Int ZeroX(const Vector3Int& v) { return {0, v.y, v.z}; }
    static Vector3Int ZeroY(const Vector3Int& v) { return {v.x, 0, v.z}; }
    static Vector3Int ZeroZ(const Vector3Int& v) { return {v.x, v.y, 0}; }
    static Vector2 ZeroX(const Vector2& v) { return {0, v.y}; }
    static Vector2 ZeroY(const Vector2& v) { return {v.x, 0}; }
    static Vector3 ZeroXZ(const Vector3& v) { return {0, v.y, 0}; }
    static Vector3 SetX(const Vector3& v, float x) { return {x, v.y, v.z}; }
    static Vector3 SetY(const Vector3& v, float y) { return {v.x, y, v.z}; }
    static Vector3 SetZ(const Vector3& v, float z) { return {v.x, v.y, z}; }
    static Vector3 SetXZ(const Vector3& v, float x, float z) { return {x, v.y, z}; }
    static Vector3 SetSignX(const Vector3& v, bool positive);
    static Vector2 ToXY(const Vector3& v) { return {v.x, v.y}; }
    static Vector2 ToXZ(const Vector3& v) { return {v.x, v.z}; }
    static Vector2Int ToXZ(const Vector3Int& v) { return {v.x, v.z}; }
    static Vector3 ToXYZ(const Vector2& v) { return {v.x, v.y, 0}; }
    static Vector3 FromXYToXZ(const Vector2& v) { return {v.x, 0, v.y}; }
    static Vector4 ToVector4(const Vector3& v) { return {v.x, v.y, v.z, 0}; }
    static Vector3 ToVector3(const Vector3Int& v);
    static Vector3Int ToVector3Int(const Vector3& v) { return FloorToInt(v); }
    static Vector3Int FloorToInt(const Vector3& v);
    static Vector3Int CeilToInt(const Vector3& v);
    static Vector3Int RoundToInt(const Vector3& v);
    static Vector2Int Half(const Vector2Int& v) { return {v.x / 2, v.y / 2}; }
    static Vector3Int Half(const Vector3Int& v) { return {v.x / 2, v.y / 2, v.z / 2}; }
    static float Sqr(float v) { return v * v; }
    static Rect ToRect(const RectInt& r);
    static RectInt ToRectInt(const Rect& r);
    static Rect Expand(const Rect& r, float amount);
    static Rect ExpandVertical(const Rect& r, float amount);
    static Rect ExpandHorizontal(const Rect& r, float amount);
    static Bounds Offset(const Bounds& bounds, const Vector3& offset);
    static Bounds ToBounds(const BoundsInt& bounds);
    static float CardinalIncrementToAngle(int angleIncrement) {
        return static_cast<float>(angleIncrement) * 90.0f;
    }

    // value / snap rounded, times snap.
    static float Snap(float v, float snap = 0.25f);
    static Vector3 Snap(const Vector3& v, float snap = 0.25f);
    static Vector3Int ToGridUnits(const Vector3& v, const Vector3Int& gridDivisions);
    // The grid point at or below the value on each axis.
    static Vector3 SnapToGrid(const Vector3& v, const Vector3Int& gridDivisions);
    static Vector2Int ExpandRange(const Vector2Int& range, int val);
    static bool InBounds(const Vector3Int& v, const Vector3Int& bounds);
    // Counter-clockwise by `angle` radians.
    static Vector2 RotateYaw(const Vector2& v, float angle);
    static bool WithinDistance(const Vector3& point1, const Vector3& point2, float distance);
    // The distance to the segment when the point projects onto it; the
    // largest finite float for a point beyond either end or a segment of no
    // length.
    static float DistanceToSegmentClamp(const Vector3& p, const Vector3& p1, const Vector3& p2);
    static RectInt FractionalToRectInt(const Rect& r, int width, int height);
    static Rect Encapsulate(const Rect& r, const Vector2& point);
    static Rect Encapsulate(const Rect& r, const Rect& other);
    static RectInt Encapsulate(const RectInt& r, const RectInt& other);
    static RectInt Encapsulate(const RectInt& r, const Vector2Int& point);
    // An all-zero rectangle is taken as "none yet" and replaced.
    static void EncapsulateOrSet(Rect& r, const Rect& other);
    static BoundsInt ToBoundsInt(const Bounds& bounds, float roundingThreshold = 0.00001f);
    static BoundsInt Expand(const BoundsInt& bounds, int size);
    // Negative numbers are never odd.
    static bool IsOdd(int value) { return value % 2 == 1; }
    static int OddFloor(int value) { return IsOdd(value) ? value : value - 1; }
    static int AngleToCardinalIncrement(float angle);
    static Matrix3x3 TRS(const Vector2& translation, float angle, const Vector2& scale);
    // The 2D point through the matrix, as (x, y, 1).
    static Vector2 transform(const Matrix3x3& matrix, const Vector2& point);
};

}  // namespace ql
