/*
 * Pins down the numeric conventions of the MathExtensions helpers: rounding direction, treatment
 * of negative input, inclusive or exclusive limits, and results for input with no sensible answer.
 * The tests share no state and can run in any order. Where one rule has several edge cases, a
 * table of input and expected pairs is looped over, and the input is streamed into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/extensions/MathExtensions.h"

namespace ql {
namespace {

using M = MathExtensions;
using engine::Bounds;
using engine::BoundsInt;
using engine::Rect;
using engine::RectInt;
using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;

TEST(MathExtensionsTest, RoundingSendsHalvesToEven) {
    // The pairs 2.5 to 2 and 3.5 to 4 together rule out both truncation and rounding halves away
    // from zero.
    const std::pair<float, int> cases[] = {{2.5f, 2},   {3.5f, 4},  {-2.5f, -2},
                                           {-3.5f, -4}, {0.49f, 0}, {1.51f, 2}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(M::RoundToInt(value), expected) << value;
    EXPECT_EQ(M::RoundToInt(Vector3(0.5f, 1.5f, -0.5f)), Vector3Int(0, 2, 0));
    // Negative input tells floor from an int cast: -0.5 must give -1, while a cast would give 0.
    EXPECT_EQ(M::FloorToInt(Vector3(-0.5f, 1.5f, 2)), Vector3Int(-1, 1, 2));
    EXPECT_EQ(M::CeilToInt(Vector3(-0.5f, 1.5f, 2)), Vector3Int(0, 2, 2));
    // Casting a float outside the range of int is undefined in C++, so the value has to be limited
    // before the conversion.
    EXPECT_EQ(M::RoundToInt(1e20f), std::numeric_limits<int>::max()) << "saturates";
}

TEST(MathExtensionsTest, SnapToQuarterSteps) {
    // With a step of 0.25, ties go to the even multiple: 0.375 is 1.5 steps and becomes 2 steps,
    // 0.625 is 2.5 steps and also becomes 2.
    const std::pair<float, float> cases[] = {
        {0.3f, 0.25f}, {0.375f, 0.5f}, {0.625f, 0.5f}, {1.125f, 1.0f}, {1.375f, 1.5f}};
    for (auto [value, expected] : cases)
        EXPECT_FLOAT_EQ(M::Snap(value), expected) << value;
    EXPECT_EQ(M::Snap(Vector3(0.3f, 1.125f, 2), 0.5f), Vector3(0.5f, 1, 2));
}

TEST(MathExtensionsTest, GridUnitsRoundAndSnapToGridFloors) {
    EXPECT_EQ(M::ToGridUnits(Vector3(0.5f, 0.25f, 1.5f), Vector3Int(2, 4, 2)), Vector3Int(1, 1, 3));
    // The grid argument counts cells per unit. The y value shows the floor: -0.1 * 2 is -0.2,
    // which goes down to cell -1 and back to -0.5, where rounding would give 0.
    const Vector3 snapped = M::SnapToGrid(Vector3(0.74f, -0.1f, 1), Vector3Int(2, 2, 2));
    EXPECT_FLOAT_EQ(snapped.x, 0.5f);
    EXPECT_FLOAT_EQ(snapped.y, -0.5f);
    EXPECT_FLOAT_EQ(snapped.z, 1);
}

TEST(MathExtensionsTest, IntegerTests) {
    EXPECT_TRUE(M::InBounds({0, 1, 2}, {1, 2, 3}));
    EXPECT_FALSE(M::InBounds({-1, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(M::InBounds({0, 2, 0}, {1, 2, 1})) << "equal to the bound is outside";
    // Halving truncates toward zero, so -3 gives -1; an arithmetic right shift would give -2.
    EXPECT_EQ(M::Half(Vector2Int(-3, 5)), Vector2Int(-1, 2));
    EXPECT_EQ(M::ExpandRange({2, 5}, 7), Vector2Int(2, 7));
    EXPECT_EQ(M::ExpandRange({2, 5}, -1), Vector2Int(-1, 5));
    // Negative odd numbers count as not odd: -3 % 2 is -1 in C++, not 1. OddFloor follows the same
    // rule below and takes -3 down to -4.
    const std::pair<int, bool> odd[] = {{3, true}, {4, false}, {-3, false}, {0, false}};
    for (auto [value, expected] : odd)
        EXPECT_EQ(M::IsOdd(value), expected) << value;
    EXPECT_EQ(M::OddFloor(4), 3);
    EXPECT_EQ(M::OddFloor(5), 5);
    EXPECT_EQ(M::OddFloor(-3), -4);
}

TEST(MathExtensionsTest, AngleToCardinalIncrement) {
    // Quarter turns are cut, not rounded to the nearest, and wrap at four: 359 stays at 3, and 450
    // is five turns, so 1. The sign survives, so -90 gives -1 and not 3.
    const std::pair<float, int> cases[] = {{89.4f, 0}, {90, 1},  {359, 3}, {360, 0},
                                           {-90, -1},  {135, 1}, {450, 1}};
    for (auto [angle, expected] : cases)
        EXPECT_EQ(M::AngleToCardinalIncrement(angle), expected) << angle;
    EXPECT_EQ(M::CardinalIncrementToAngle(3), 270);
}

TEST(MathExtensionsTest, DistanceToSegmentOnlyWhereThePointProjectsOntoIt) {
    const Vector3 a(0, 0, 0), b(2, 0, 0);
    EXPECT_FLOAT_EQ(M::DistanceToSegmentClamp({1, 3, 0}, a, b), 3);
    // The largest finite float stands for "no distance", so a search for the minimum passes over
    // it. Clamping to the nearest end would give 1 here.
    EXPECT_EQ(M::DistanceToSegmentClamp({3, 0, 0}, a, b), 3.4028235e38f) << "beyond the end";
    EXPECT_EQ(M::DistanceToSegmentClamp({-1, 0, 0}, a, b), 3.4028235e38f) << "before the start";
    EXPECT_EQ(M::DistanceToSegmentClamp({1, 1, 1}, a, a), 3.4028235e38f) << "no length";
    EXPECT_TRUE(M::WithinDistance({0, 0, 0}, {1, 0, 0}, 1.01f));
    EXPECT_FALSE(M::WithinDistance({0, 0, 0}, {1, 0, 0}, 1)) << "strictly less";
}

TEST(MathExtensionsTest, RectanglesGrowAndJoin) {
    EXPECT_EQ(M::Expand(Rect(0, 0, 2, 2), 1), Rect(-1, -1, 4, 4));
    EXPECT_EQ(M::ExpandVertical(Rect(0, 0, 2, 2), 1), Rect(0, -1, 2, 4));
    EXPECT_EQ(M::ExpandHorizontal(Rect(0, 0, 2, 2), 1), Rect(-1, 0, 4, 2));
    EXPECT_EQ(M::Encapsulate(Rect(0, 0, 1, 1), Vector2(3, -2)), Rect(0, -2, 3, 3));
    EXPECT_EQ(M::Encapsulate(Rect(0, 0, 1, 1), Rect(2, 2, 1, 1)), Rect(0, 0, 3, 3));
    // A width of -2 from x = 0 covers -2 to 0. Joined with 1 to 2 that spans -2 to 2, hence x = -2
    // and width 4.
    EXPECT_EQ(M::Encapsulate(RectInt(0, 0, -2, 2), RectInt(1, 1, 1, 1)), RectInt(-2, 0, 4, 2))
        << "negative sizes normalised";
    EXPECT_EQ(M::Encapsulate(RectInt(0, 0, 2, 2), Vector2Int(-1, 5)), RectInt(-1, 0, 3, 5));
    Rect none;
    // An ordinary join would pull the origin in and give (0, 0, 6, 6) already at this call.
    M::EncapsulateOrSet(none, Rect(5, 5, 1, 1));
    EXPECT_EQ(none, Rect(5, 5, 1, 1)) << "the zero rectangle takes the other as it is";
    M::EncapsulateOrSet(none, Rect(0, 0, 1, 1));
    EXPECT_EQ(none, Rect(0, 0, 6, 6));
    // Scaled to 100 by 50, y would start at -50 and span 100; the result is held to the range 0 to
    // 50.
    EXPECT_EQ(M::FractionalToRectInt(Rect(0.5f, -1, 0.26f, 2), 100, 50), RectInt(50, 0, 26, 50));
    EXPECT_EQ(M::ToRectInt(Rect(1.9f, -1.9f, 2.5f, 3)), RectInt(1, -1, 2, 3));
}

TEST(MathExtensionsTest, IntegerBoundsFromFloatBounds) {
    Bounds hair;
    // A plain ceiling would turn the upper corner 2.000001 into 3, so float noise this small must
    // not add a cell.
    hair.SetMinMax({0.000001f, 0.000001f, 0.000001f}, {2.000001f, 2.000001f, 2.000001f});
    EXPECT_EQ(M::ToBoundsInt(hair), BoundsInt({0, 0, 0}, {2, 2, 2}));
    Bounds half;
    half.SetMinMax({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    EXPECT_EQ(M::ToBoundsInt(half), BoundsInt({0, 0, 0}, {2, 2, 2}));
    // BoundsInt takes position and size. The x range is -2 to 0, grows to -3 to 1, and so has size
    // 4.
    EXPECT_EQ(M::Expand(BoundsInt({0, 0, 0}, {-2, 1, 1}), 1), BoundsInt({-3, -1, -1}, {4, 3, 3}));
    const Bounds back = M::ToBounds(BoundsInt({1, 2, 3}, {2, 2, 2}));
    EXPECT_EQ(back.center, Vector3(2, 3, 4));
    EXPECT_EQ(back.extents, Vector3(1, 1, 1));
    EXPECT_EQ(M::Offset(back, {1, 0, 0}).center, Vector3(3, 3, 4));
}

TEST(MathExtensionsTest, TrsRotatesClockwiseInItsConvention) {
    const auto m = M::TRS({0, 0}, 90, {1, 1});
    const Vector2 p = M::transform(m, {1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, -1, 1e-6f);
    // Scale is applied before translation: (1 * 2 + 5, 1 * 3 + 6) is (7, 9), while the reverse
    // order would give (12, 21).
    const Vector2 moved = M::transform(M::TRS({5, 6}, 0, {2, 3}), {1, 1});
    EXPECT_EQ(moved, Vector2(7, 9));
    // RotateYaw takes radians and turns the opposite way to TRS, which takes degrees: the same
    // quarter turn ends at +1 here and at -1 above.
    const Vector2 yawed = M::RotateYaw({1, 0}, 3.14159265f / 2);
    EXPECT_NEAR(yawed.x, 0, 1e-6f);
    EXPECT_NEAR(yawed.y, 1, 1e-6f);
}

TEST(MathExtensionsTest, ComponentHelpers) {
    const Vector3 v(-1, 2, -3);
    EXPECT_EQ(M::ZeroY(v), Vector3(-1, 0, -3));
    EXPECT_EQ(M::ZeroXZ(v), Vector3(0, 2, 0));
    EXPECT_EQ(M::SetXZ(v, 7, 8), Vector3(7, 2, 8));
    // The flag picks the sign and keeps the magnitude: true makes x positive, false makes it
    // negative.
    EXPECT_EQ(M::SetSignX(v, true), Vector3(1, 2, -3));
    EXPECT_EQ(M::SetSignX(Vector3(1, 0, 0), false), Vector3(-1, 0, 0));
    EXPECT_EQ(M::Abs(v), Vector3(1, 2, 3));
    EXPECT_EQ(M::Reciprocal(Vector3(2, 4, -0.5f)), Vector3(0.5f, 0.25f, -2));
    EXPECT_EQ(M::ToXZ(v), Vector2(-1, -3));
    EXPECT_EQ(M::ToXZ(Vector3Int(1, 2, 3)), Vector2Int(1, 3));
    EXPECT_EQ(M::FromXYToXZ(Vector2(1, 2)), Vector3(1, 0, 2));
}

}  // namespace
}  // namespace ql
