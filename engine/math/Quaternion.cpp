/*
 * Builds, blends and takes apart rotations held as unit quaternions. AngleAxis underlies Euler and
 * the half-turn case of FromToRotation; LookRotation assembles three axes for FromAxes, or falls
 * back on FromToRotation when up gives no sideways direction. Zero vectors and zero quaternions
 * lead to the identity rather than to a division by zero. Angles are degrees at the interface and
 * radians inside.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace ql::engine {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// Picks a component that is well away from zero, gets it from a square root, and divides by it for
// the rest; s is four times that component. Half a turn about Y has trace -1 and m11 = 1, so s = 4
// and the result is (0, 1, 0, 0).
Quaternion FromAxes(const Vector3& r, const Vector3& u, const Vector3& f) {
    // Columns of the rotation matrix are the rotated right, up and forward.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its argument: -90 stays -90 here and becomes 270.
    if (d < 0) d += 360.0f;
    // A tiny negative such as -1e-6 rounds to exactly 360 in the addition above; returning 0 keeps
    // 360 out of the range.
    return d >= 360.0f ? 0.0f : d;
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0) return Identity();
    // A quaternion stores half the angle: 90 degrees about Y gives (0, 0.7071, 0, 0.7071).
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    return AngleAxis(yDegrees, Vector3::Up()) * AngleAxis(xDegrees, Vector3::Right()) *
           AngleAxis(zDegrees, Vector3::Forward());
}

// Applies the rotation matrix of q, written out with the same products as Matrix4x4::TRS, so the
// two must change together. q has to be of unit length, as nothing here divides by its norm.
Vector3 operator*(const Quaternion& q, const Vector3& v) {
    const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a.SqrMagnitude() == 0 || b.SqrMagnitude() == 0) return Identity();
    const float d = Vector3::Dot(a, b);
    // The dot product is the cosine of the angle, so directions less than about 0.08 degrees apart
    // count as the same.
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis perpendicular to `from`.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // A `from` along X makes the first cross product vanish; Y is then perpendicular to it.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and d is cos of the full angle, so normalizing yields the
    // half-angle form without trigonometry. Right to up gives (0, 0, 1, 1), then (0, 0, 0.7071,
    // 0.7071), 90 degrees about Z. For opposite directions all four would be zero, hence the case
    // above.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    // A zero `up` also ends here, since it leaves no right axis either.
    if (r.SqrMagnitude() < 1e-12f) return FromToRotation(Vector3::Forward(), f);
    r = r.Normalized();
    // Recomputed from f and r, so the `up` passed in need not be perpendicular to `forward`.
    const Vector3 u = Vector3::Cross(f, r);
    return FromAxes(r, u, f);
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1.17549435e-38f) return Identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
    const float n = Dot(q, q);
    if (n == 0) return Identity();
    // The conjugate over the squared length, which also inverts a quaternion that is not of unit
    // length.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion end = b;
    float cosTheta = Dot(a, b);
    // q and -q are the same rotation; flipping one end when the dot product is negative takes the
    // shorter arc.
    if (cosTheta < 0) {
        end = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // Nearly equal rotations would divide by a sine close to zero, so plain linear weights are
    // used and Normalize restores the length.
    if (cosTheta > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        const float theta = std::acos(std::min(cosTheta, 1.0f));
        const float sinTheta = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return Normalize({a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb});
}

// The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 45, then 90
// degrees. fabs makes q and -q zero degrees apart, although == tells them apart.
float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRadToDeg;
}

// Reads the angles from entries of the rotation matrix, named by row and column. In this order m12
// is -sin(x), m02 / m22 is tan(y) and m10 / m11 is tan(z).
Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalize(*this);
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sx) > 0.99999f) {
        // Looking straight up or down: roll folds into yaw.
        ex = std::copysign(90.0f, sx);
        const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        const float m20 = 2 * (q.x * q.z - q.w * q.y);
        // Looking along pitch 90 this is yaw minus roll: Euler(90, 50, 20) comes back as (90, 30,
        // 0), the same rotation.
        ey = std::atan2(-m20, m00) * kRadToDeg;
        ez = 0;
    } else {
        const float m02 = 2 * (q.x * q.z + q.w * q.y);
        const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        const float m10 = 2 * (q.x * q.y + q.w * q.z);
        const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ex = std::asin(sx) * kRadToDeg;
        ey = std::atan2(m02, m22) * kRadToDeg;
        ez = std::atan2(m10, m11) * kRadToDeg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

// Works for unit quaternions only: two identical ones of length 0.5 have a dot product of 0.25 and
// compare unequal.
bool operator==(const Quaternion& a, const Quaternion& b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }

}  // namespace ql::engine
