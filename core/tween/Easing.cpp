/*
 * Computes ease-in curves as pure arithmetic on a normalized time. The overloads taking a vector
 * have the EaseDelegate signature and unpack only the components their curve uses, so Apply can
 * call any of them through a pointer. Apply derives ease-out by mirroring an ease-in curve in both
 * time and value.
 */
#include "core/tween/Easing.h"

#include <algorithm>
#include <cmath>

namespace ql::tweening {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

float Easing::Quadratic(float t) {
    return t * t;
}
float Easing::Quadratic(float t, const engine::Vector4&) {
    return Quadratic(t);
}
float Easing::Cubic(float t) {
    return t * t * t;
}
float Easing::Cubic(float t, const engine::Vector4&) {
    return Cubic(t);
}

float Easing::Back(float t, float amplitude) {
    const float a = std::max(amplitude, 0.0f);
    // The sine term is negative between 0 and 1 and vanishes at both ends, so the amplitude
    // deepens the dip without moving the endpoints.
    return t * t * t + a * t * std::sin(-kPi * t);
}
float Easing::Back(float t, const engine::Vector4& p) {
    return Back(t, p.x);
}

float Easing::Circle(float t) {
    return 1.0f - std::sqrt(1.0f - t * t);
}
float Easing::Circle(float t, const engine::Vector4&) {
    return Circle(t);
}

float Easing::Exponential(float t, float exponent) {
    // A zero exponent would give 0/0 below; the limit of the curve there is t itself.
    if (exponent == 0.0f)
        return t;
    return (std::exp(exponent * t) - 1.0f) / (std::exp(exponent) - 1.0f);
}
float Easing::Exponential(float t, const engine::Vector4& p) {
    return Exponential(t, p.x);
}

float Easing::Sine(float t) {
    return 1.0f + std::sin(-(kPi / 2.0f) * (1.0f - t));
}
float Easing::Sine(float t, const engine::Vector4&) {
    return Sine(t);
}

float Easing::CubicBezier(float t, float, float y1, float, float y2) {
    const float u = 1.0f - t;
    return 3.0f * u * u * t * y1 + 3.0f * u * t * t * y2 + t * t * t;
}
float Easing::CubicBezier(float t, const engine::Vector4& p) {
    return CubicBezier(t, p.x, p.y, p.z, p.w);
}

float Easing::Bounce(float t, float bounces, float bounciness) {
    const float n = bounces;
    const float b = bounciness;
    const float P = std::pow(b, n);
    // Total length in units of the first bounce: n whole bounces plus half of the next, so t = 1
    // lands on a peak. With bounces 2 and bounciness 2, P = 4 and S = 3 + 2 = 5.
    const float S = (1.0f - P) / (1.0f - b) + P / 2.0f;
    const double logArgument = 1.0 - static_cast<double>((1.0f - b) * S * t);
    // Inverts the geometric sum to find the bounce holding t: in that example t = 0.4 gives
    // log2(3) = 1.58, so k = 1.
    const float k = std::floor(static_cast<float>(std::log(logArgument) / std::log(static_cast<double>(b))));
    const float tk = (1.0f - std::pow(b, k)) / ((1.0f - b) * S);
    const float tk1 = (1.0f - std::pow(b, k + 1.0f)) / ((1.0f - b) * S);
    const float m = (tk + tk1) / 2.0f;
    const float w = m - tk;
    // A parabola, zero at tk and tk1 and peaking at m. For k = 1 they are 0.2, 0.6 and 0.4, with
    // height 0.5.
    return std::pow(1.0f / b, n - k) * (w * w - (t - m) * (t - m)) / (w * w);
}
float Easing::Bounce(float t, const engine::Vector4& p) {
    return Bounce(t, p.x, p.y);
}

float Easing::Elastic(float t, float oscillations, float springiness) {
    // Truncation toward zero; values beyond the int range would be undefined
    // to convert, and oscillate no differently at those counts anyway.
    const float clamped = std::clamp(oscillations, -2147483648.0f, 2147483520.0f);
    const int n = std::max(static_cast<int>(std::isnan(clamped) ? 0.0f : clamped), 0);
    const float s = std::max(springiness, 0.0f);
    const float e = s == 0.0f ? t : (std::exp(s * t) - 1.0f) / (std::exp(s) - 1.0f);
    // A quarter turn plus n full turns makes the sine end at 1.
    return e * std::sin(t * (kPi / 2.0f + 2.0f * kPi * static_cast<float>(n)));
}
float Easing::Elastic(float t, const engine::Vector4& p) {
    return Elastic(t, p.x, p.y);
}

float Easing::Apply(float t, EaseDelegate f, const engine::Vector4& fp, EaseDelegate g,
                    const engine::Vector4& gp) {
    // Each half runs a full curve at double speed, and they meet at 0.5. With Quadratic as g, t =
    // 0.75 gives (1 - 0.25) * 0.5 + 0.5 = 0.875.
    if (f && g)
        return t <= 0.5f ? f(2.0f * t, fp) * 0.5f : (1.0f - g(2.0f * (1.0f - t), gp)) * 0.5f + 0.5f;
    if (f)
        return f(t, fp);
    if (g)
        return 1.0f - g(1.0f - t, gp);
    return t;
}

}  // namespace ql::tweening
