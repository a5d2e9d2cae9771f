/*
 * Gives a pair of floats its arithmetic, length and interpolation. Magnitude, Normalized, Distance
 * and equality all go back to SqrMagnitude, so they share its range. The functions that need a
 * square root are not constexpr.
 */
#pragma once

#include <cmath>

namespace ql::engine {

// A 2D vector of floats; equality is approximate like Vector3's. Plain value.
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Down() { return {0, -1}; }
    static constexpr Vector2 Right() { return {1, 0}; }
    static constexpr Vector2 Left() { return {-1, 0}; }

    // Enough for comparing lengths without a square root; the squares overflow to infinity for
    // components beyond about 1.8e19.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector2 Normalized() const {
        const float m = Magnitude();
        // Very short vectors become zero instead of being divided by almost nothing; (3, 4) gives
        // (0.6, 0.8).
        return m > 1e-5f ? Vector2(x / m, y / m) : Zero();
    }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static float Distance(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y).Magnitude(); }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        // Clamping t keeps the result between a and b.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    friend constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

    // Compares the squared distance with about 1e-10, so points closer than roughly 1e-5 are
    // equal. Avoid it where a hash must agree with equality.
    friend constexpr bool operator==(const Vector2& a, const Vector2& b) { return (a - b).SqrMagnitude() < 9.99999944e-11f; }
};

}  // namespace ql::engine
