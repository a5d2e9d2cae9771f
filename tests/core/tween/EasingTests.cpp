/*
 * Checks the easing curves against hand-derived values: first the shared endpoints 0 and 1, then
 * chosen interior points, and finally how Apply joins an ease-in and an ease-out curve. Curves
 * come in a form with separate parameters and a form that reads them from a Vector4; the latter
 * gives them one signature, so they can be put in a table or passed to Apply.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/tween/Easing.h"

namespace ql::tweening {
namespace {

using engine::Vector4;

struct CurveCase {
    const char* name;
    // The exact pointer type selects the Vector4 overload when the address of an overloaded curve
    // is taken.
    float (*curve)(float, const Vector4&);
    Vector4 params;
};

TEST(EasingTest, EveryCurveRunsFromZeroToOneWithTheShortcutDefaults) {
    const CurveCase cases[] = {
        {"Quadratic", &Easing::Quadratic, {}},
        {"Cubic", &Easing::Cubic, {}},
        {"Back", &Easing::Back, {1, 0, 0, 0}},
        {"Circle", &Easing::Circle, {}},
        {"Exponential", &Easing::Exponential, {2, 0, 0, 0}},
        {"Sine", &Easing::Sine, {}},
        {"CubicBezier", &Easing::CubicBezier, {0.25f, 0.1f, 0.25f, 1}},
        {"Bounce", &Easing::Bounce, {3, 2, 0, 0}},
        {"Elastic", &Easing::Elastic, {3, 3, 0, 0}},
    };
    for (const CurveCase& c : cases) {
        EXPECT_NEAR(c.curve(0, c.params), 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(c.curve(1, c.params), 1.0f, 1e-5f) << c.name;
    }
}

TEST(EasingTest, CurveValuesAtChosenPoints) {
    EXPECT_NEAR(Easing::Sine(0.5f), 1 - std::sin(3.14159265f / 4), 1e-6f);
    // The cube is 0.125 and the pull-back 0.5 * 1 * sin(pi / 2) = 0.5, so the curve dips to
    // -0.375. With the amplitude counted as 0 the cube alone remains.
    EXPECT_NEAR(Easing::Back(0.5f, 1), -0.375f, 1e-6f);
    EXPECT_NEAR(Easing::Back(0.5f, -3), 0.125f, 1e-6f) << "a negative amplitude counts as 0";
    // With exponent 0 the quotient (e^0 - 1) / (e^0 - 1) would be 0 / 0, so the curve must fall
    // back to t itself.
    EXPECT_FLOAT_EQ(Easing::Exponential(0.37f, 0), 0.37f);
    EXPECT_NEAR(Easing::Exponential(0.5f, 2), (std::exp(1.0f) - 1) / (std::exp(2.0f) - 1), 1e-6f);
    // The two 9s are horizontal control coordinates and do not affect the result. The vertical
    // ones give 0.09375 + 0.28125 + 0.125 = 0.5.
    EXPECT_NEAR(Easing::CubicBezier(0.5f, 9, 0.25f, 9, 0.75f), 0.5f, 1e-6f);
    // The vector form reads the same parameters.
    EXPECT_FLOAT_EQ(Easing::Back(0.3f, Vector4(1.5f, 0, 0, 0)), Easing::Back(0.3f, 1.5f));
    EXPECT_FLOAT_EQ(Easing::Bounce(0.4f, Vector4(3, 2, 0, 0)), Easing::Bounce(0.4f, 3, 2));
}

TEST(EasingTest, ElasticTruncatesItsOscillationsAndClampsThemAtZero) {
    const float t = 0.3f;
    EXPECT_FLOAT_EQ(Easing::Elastic(t, 2.9f, 3), Easing::Elastic(t, 2, 3));
    // The exponential envelope that multiplies the sine; at zero oscillations a quarter wave,
    // sin(t * pi / 2), is left.
    const float e = (std::exp(3 * t) - 1) / (std::exp(3.0f) - 1);
    EXPECT_NEAR(Easing::Elastic(t, -1, 3), e * std::sin(t * 3.14159265f / 2), 1e-6f);
    EXPECT_NEAR(Easing::Elastic(t, 0, 0), t * std::sin(t * 3.14159265f / 2), 1e-6f)
        << "no springiness: e(t) = t";
}

TEST(EasingTest, BounceStartsItsBouncesWhereTheGeometryPutsThem) {
    // Three bounces, bounciness 2: bounces start at 0, 1/11, 3/11 and 7/11
    // with heights 1/8, 1/4, 1/2 and 1 at their middles.
    // The last bounce would end at 15/11: t = 1 is its top.
    const float starts[] = {0, 1 / 11.0f, 3 / 11.0f, 7 / 11.0f, 15 / 11.0f};
    const float heights[] = {1 / 8.0f, 1 / 4.0f, 1 / 2.0f, 1};
    for (int k = 0; k < 4; ++k) {
        const float middle = (starts[k] + starts[k + 1]) / 2;
        EXPECT_NEAR(Easing::Bounce(middle, 3, 2), heights[k], 1e-4f) << "bounce " << k;
        // The small step puts the sample just inside bounce k, where the curve has barely left the
        // ground; the tolerance allows for the steep rise.
        EXPECT_NEAR(Easing::Bounce(starts[k] + 1e-4f, 3, 2), 0.0f, 1e-2f) << "bounce " << k;
    }
}

TEST(EasingTest, ApplyCombinesTheTwoSides) {
    // The cast is required because auto cannot choose between the overloads.
    const auto cubic = static_cast<float (*)(float, const Vector4&)>(&Easing::Cubic);
    const auto quadratic = static_cast<float (*)(float, const Vector4&)>(&Easing::Quadratic);
    EXPECT_FLOAT_EQ(Easing::Apply(0.3f, nullptr, {}, nullptr, {}), 0.3f);
    // Ease-out alone mirrors the curve: 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_FLOAT_EQ(Easing::Apply(0.5f, nullptr, {}, cubic, {}), 0.875f);
    // With both sides each gets half the time and half the height: (2 * 0.25)^3 / 2 = 0.0625, and
    // at 0.75 the mirror image, 1 - 0.0625.
    EXPECT_FLOAT_EQ(Easing::Apply(0.25f, cubic, {}, cubic, {}), 0.0625f);
    EXPECT_FLOAT_EQ(Easing::Apply(0.75f, cubic, {}, cubic, {}), 0.9375f);
    // Quadratic in the first half, cubic in the second.
    EXPECT_FLOAT_EQ(Easing::Apply(0.25f, quadratic, {}, cubic, {}), 0.125f);
    EXPECT_FLOAT_EQ(Easing::Apply(0.75f, quadratic, {}, cubic, {}), 0.9375f);
}

}  // namespace
}  // namespace ql::tweening
