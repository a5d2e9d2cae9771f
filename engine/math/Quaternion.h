#pragma once

#include "engine/math/Vector3.h"

namespace ql::engine {

// A rotation as a unit quaternion (x, y, z, w). Conventions of the engine's
// left-handed space: Euler angles are in degrees and applied Z first, then X,
// then Y (so Euler(x, y, z) = AngleAxis(y, up) * AngleAxis(x, right) *
// AngleAxis(z, forward)); `a * b` rotates by b, then by a; `q * v` rotates v.
// Equality is approximate (dot product above 1 - 1e-6; q and -q, the same
// rotation, compare unequal).
// Plain value.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // The rotation whose forward axis looks along `forward` and whose up axis
    // is as close to `up` as that allows. A zero forward gives the identity;
    // a forward parallel to `up` gives the shortest rotation from +Z to it.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // Spherical interpolation along the shorter arc; t clamped to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Inverse(const Quaternion& q);
    static Quaternion Normalize(const Quaternion& q);
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);

    // Euler angles in degrees, each in [0, 360), of the Z-X-Y convention.
    Vector3 EulerAngles() const;
    Quaternion Normalized() const { return Normalize(*this); }

    friend constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(const Quaternion& q, const Vector3& v);

    friend bool operator==(const Quaternion& a, const Quaternion& b);
};

}  // namespace ql::engine
