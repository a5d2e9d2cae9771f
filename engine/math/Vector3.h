/*
 * Supplies the 3D arithmetic that the box, matrix and quaternion types build on. Lengths, distance
 * and equality go through SqrMagnitude, and Lerp is LerpUnclamped with a limited t. Apart from the
 * compound assignments, the operations leave their operands alone and return new values.
 */
#pragma once

#include <cmath>

namespace ql::engine {

// A 3D vector of floats in the engine's left-handed, Y-up, Z-forward space.
// Equality is approximate (squared distance below 1e-10), as scripts
// expect; use x, y, z for exact comparison. Plain value.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // The unit vector; vectors of length 1e-5 or less give zero.
    Vector3 Normalized() const {
        const float m = Magnitude();
        // The zero result doubles as a signal: the quaternion functions test it with
        // SqrMagnitude() == 0 to detect a missing direction.
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Zero();
    }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters: Cross(Up(), Forward()) is Right(), and swapping the two gives Left().
    // Parallel or zero inputs give zero.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).Magnitude();
    }
    // t is clamped to [0, 1].
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return LerpUnclamped(a, b, t);
    }
    // Extrapolates for t outside [0, 1]: from 0 to 10, 1.5 gives 15. At t = 1 rounding can miss b
    // when the sizes differ greatly: from 1e8 to 1 the result is 0.
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // No check for zero; the components then become infinite or NaN.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    // The full result is formed before it is assigned, so v += v and v -= v work.
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }

    // Not transitive: x values 0, 8e-6 and 1.6e-5 are equal as neighbours, while the first and
    // last differ. Sorting or hashing needs the raw components.
    friend constexpr bool operator==(const Vector3& a, const Vector3& b) { return (a - b).SqrMagnitude() < 9.99999944e-11f; }
};

}  // namespace ql::engine
