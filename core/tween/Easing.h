#pragma once

#include "core/tween/EaseDelegate.h"
#include "engine/math/Vector4.h"

namespace ql::tweening {

// The ease-in curves. Each has a form with separate parameters and one
// with a parameter vector (the EaseDelegate form); both give the same value.
// Arithmetic is in 32-bit floats (Bounce takes its logarithm in doubles).
// Pure functions, safe on any thread.
class Easing {
public:
    static float Quadratic(float t);
    static float Quadratic(float t, const engine::Vector4& p);
    static float Cubic(float t);
    static float Cubic(float t, const engine::Vector4& p);
    // Undershoots below 0 before rising; a negative amplitude counts as 0.
    static float Back(float t, float amplitude);
    static float Back(float t, const engine::Vector4& p);
    static float Circle(float t);
    static float Circle(float t, const engine::Vector4& p);
    static float Exponential(float t, float exponent);
    static float Exponential(float t, const engine::Vector4& p);
    static float Sine(float t);
    static float Sine(float t, const engine::Vector4& p);
    // The y of the Bezier curve (0,0), (x1,y1), (x2,y2), (1,1) at the curve
    // parameter t itself: x1 and x2 play no part.
    static float CubicBezier(float t, float x1, float y1, float x2, float y2);
    static float CubicBezier(float t, const engine::Vector4& p);
    static float Bounce(float t, float bounces, float bounciness);
    static float Bounce(float t, const engine::Vector4& p);
    static float Elastic(float t, float oscillations, float springiness);
    static float Elastic(float t, const engine::Vector4& p);

    // Combines a tween's ease-in curve f and ease-out curve g (either may be
    // null) on the normalized time t; the result is not clamped.
    static float Apply(float t, EaseDelegate easeIn, const engine::Vector4& easeInParams,
                       EaseDelegate easeOut, const engine::Vector4& easeOutParams);
};

}  // namespace ql::tweening
