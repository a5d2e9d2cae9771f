/*
 * Gives four floats their arithmetic, with w an ordinary component that counts in length, dot
 * product, interpolation and equality. Nothing here divides by w or treats the value as a point.
 */
#pragma once

#include <cmath>

namespace ql::engine {

// A 4D vector of floats; equality is approximate like Vector3's. Plain value.
struct Vector4 {
    // w starts at 0, unlike a default Quaternion, whose w is 1.
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Vector4 Zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 One() { return {1, 1, 1, 1}; }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        // Limits the blend to the stretch from a to b; a NaN t fails both tests and carries
        // through to the result.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }

    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }

    // A difference in w alone is enough to make two vectors unequal: (0, 0, 0, 0) and (0, 0, 0, 1)
    // have squared distance 1.
    friend constexpr bool operator==(const Vector4& a, const Vector4& b) { return (a - b).SqrMagnitude() < 9.99999944e-11f; }
};

}  // namespace ql::engine
