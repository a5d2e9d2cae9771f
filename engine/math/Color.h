/*
 * Gives a float colour value its constants, blending and tinting. The arithmetic operators treat
 * alpha like the other channels and do not clamp, so sums can exceed 1.
 */
#pragma once

namespace ql::engine {

// A colour of four floats, usually 0..1 (not clamped); exact equality.
struct Color {
    // The default is opaque black, equal to Black() and not to Clear().
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    // t is clamped to [0, 1].
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }

    // Alpha is scaled too: White() * 0.5f is (0.5, 0.5, 0.5, 0.5), half as opaque as well as half
    // as bright.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace ql::engine
