/*
 * Checks the vector, quaternion, rectangle and colour types against results that can be worked out
 * by hand. Most rotation checks turn a unit axis and look where it lands, which settles handedness
 * and the order of the axes without looking at quaternion components. The tests share no state and
 * need no engine, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace ql::engine {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Vector3Test, BasicsOfTheLeftHandedSpace) {
    ExpectNear(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).Magnitude(), 5.0f);
    ExpectNear(Vector3(0, 0, 10).Normalized(), Vector3::Forward());
    // A length of 1e-6 counts as no direction, so the result is exactly zero rather than a unit
    // vector.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized().SqrMagnitude(), 0.0f) << "tiny vectors normalise to zero";
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f)) << "equality is approximate";
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.001f));
    // t is limited to 1: the result is the end point, not (4,8,12).
    ExpectNear(Vector3::Lerp(Vector3::Zero(), Vector3(2, 4, 6), 2.0f), Vector3(2, 4, 6));
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 0, 0), Vector3(1, 0, 3)), 3.0f);
    EXPECT_TRUE(Vector2(1, 1).Normalized() == Vector2(0.70710678f, 0.70710678f));
    EXPECT_FLOAT_EQ(Vector4::Dot(Vector4(1, 2, 3, 4), Vector4::One()), 10.0f);
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    struct Case {
        Vector3 euler;
        Vector3 input;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},
        {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},
        {{0, 0, 90}, Vector3::Right(), Vector3::Up()},
        // X before Y: forward pitches down, and yaw leaves down alone.
        {{90, 90, 0}, Vector3::Forward(), Vector3::Down()},
        // Z before Y: up rolls to left, then yaws to forward.
        {{0, 90, 90}, Vector3::Up(), Vector3::Forward()},
    };
    for (const Case& c : cases) {
        ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
    }
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    const Vector3 angles[] = {{10, 20, 30}, {350, 0, 0}, {0, 270, 45}, {80, 200, 300}, {0, 0, 0}};
    for (const Vector3& a : angles) {
        const Vector3 back = Quaternion::Euler(a).EulerAngles();
        // The tolerance is in degrees. The angles come back within 0 to 360, so the inputs are
        // written in that range.
        ExpectNear(back, a, 2e-3f);
        EXPECT_TRUE(Quaternion::Euler(back) == Quaternion::Euler(a));
    }
    // Negative angles return as their positive equals: -10 becomes 350 and -90 becomes 270.
    ExpectNear(Quaternion::Euler(-10, -90, 0).EulerAngles(), Vector3(350, 270, 0), 2e-3f);
    // Straight down: the roll folds into the yaw.
    const Vector3 down = Quaternion::Euler(90, 30, 0).EulerAngles();
    // With a pitch of 90 degrees, yaw and roll turn about the same line and cannot be told apart.
    // Only the pitch and the rotation as a whole are compared.
    EXPECT_NEAR(down.x, 90.0f, 0.1f);
    EXPECT_TRUE(Quaternion::Euler(down) == Quaternion::Euler(90, 30, 0));
}

TEST(QuaternionTest, LookRotation) {
    EXPECT_TRUE(Quaternion::LookRotation(Vector3(2, 0, 0)) == Quaternion::Euler(0, 90, 0));
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::Zero()) == Quaternion::Identity());
    const Quaternion back = Quaternion::LookRotation(Vector3::Back());
    ExpectNear(back * Vector3::Forward(), Vector3::Back());
    ExpectNear(back * Vector3::Up(), Vector3::Up());
    const Quaternion tilted = Quaternion::LookRotation(Vector3(0, 1, 1), Vector3::Up());
    ExpectNear(tilted * Vector3::Forward(), Vector3(0, 1, 1).Normalized());
    EXPECT_NEAR(Vector3::Dot(tilted * Vector3::Right(), Vector3::Right()), 1.0f, 1e-5f) << "no roll";
    // Looking along the up vector leaves no sideways direction from their cross product, yet
    // forward must still come out right.
    ExpectNear(Quaternion::LookRotation(Vector3::Up(), Vector3::Up()) * Vector3::Forward(), Vector3::Up());
}

TEST(QuaternionTest, SlerpAngleAndInverse) {
    const Quaternion quarter = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(Quaternion::Slerp(Quaternion::Identity(), quarter, 0.5f) == Quaternion::Euler(0, 45, 0));
    EXPECT_TRUE(Quaternion::Slerp(Quaternion::Identity(), quarter, 2.0f) == quarter) << "t is clamped";
    // All four signs turned give the same rotation, but a plain blend from identity would go the
    // long way round.
    const Quaternion flipped{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    EXPECT_TRUE(Quaternion::Slerp(Quaternion::Identity(), flipped, 0.5f) == Quaternion::Euler(0, 45, 0))
        << "the shorter arc";
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), quarter), 90.0f, 1e-3f);
    EXPECT_EQ(Quaternion::Angle(quarter, quarter), 0.0f);
    EXPECT_TRUE(Quaternion::Inverse(quarter) * quarter == Quaternion::Identity());
    ExpectNear(Quaternion::FromToRotation(Vector3::Up(), Vector3::Right()) * Vector3::Up(), Vector3::Right());
    // Opposite vectors have a zero cross product, so the turning axis has to come from elsewhere.
    ExpectNear(Quaternion::FromToRotation(Vector3::Up(), Vector3::Down()) * Vector3::Up(), Vector3::Down());
}

TEST(RectAndColorTest, Basics) {
    const Rect r(1, 2, 3, 4);
    EXPECT_TRUE(r.Contains({1, 2}));
    // x runs from 1 to 1 + 3 = 4, with 1 included and 4 not.
    EXPECT_FALSE(r.Contains({4, 2})) << "the maximum edge is outside";
    EXPECT_TRUE(r.Overlaps(Rect(3.5f, 5.5f, 1, 1)));
    // Rectangles that merely touch at x = 4 do not overlap.
    EXPECT_FALSE(r.Overlaps(Rect(4, 2, 1, 1)));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
}

}  // namespace
}  // namespace ql::engine
