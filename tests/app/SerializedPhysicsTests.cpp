/*
 * Checks that a set of physics settings can be written to the engine, read back from it and reset
 * to the defaults. Apply pushes an object's values into the static Physics state, Update goes the
 * other way, and EngineSettings captures that state for comparison. The state is shared by the
 * whole process, so both tests end by applying the defaults.
 */
#include <gtest/gtest.h>

#include "app/physics/SerializedPhysics.h"

namespace ql {
namespace {

using engine::Physics;
using engine::Vector3;

// Every engine setting as a comparable tuple, so one check covers them all.
auto EngineSettings() {
    // The values are copied into the tuple, so a captured state does not move when settings are
    // applied later.
    return std::make_tuple(Physics::gravity.x, Physics::gravity.y, Physics::gravity.z,
                           Physics::bounceThreshold, Physics::defaultMaxDepenetrationVelocity,
                           Physics::sleepThreshold, Physics::defaultContactOffset,
                           Physics::defaultSolverIterations, Physics::defaultSolverVelocityIterations,
                           Physics::queriesHitBackfaces, Physics::queriesHitTriggers, Physics::simulationMode,
                           Physics::autoSyncTransforms, Physics::reuseCollisionCallbacks,
                           Physics::invokeCollisionCallbacks, Physics::clothGravity.x,
                           Physics::clothGravity.y, Physics::clothGravity.z, Physics::improvedPatchFriction,
                           Physics::defaultMaxAngularSpeed, Physics::interCollisionSettingsToggle,
                           Physics::interCollisionDistance, Physics::interCollisionStiffness);
}

SerializedPhysics WorldSettings() {
    SerializedPhysics world;
    world.Gravity = {0, -3, 0};
    world.BounceThreshold = 7;
    world.DefaultMaxDepenetrationVelocity = 3;
    world.SleepThreshold = 0.5f;
    world.DefaultContactOffset = 0.2f;
    world.DefaultSolverIterations = 12;
    world.DefaultSolverVelocityIterations = 4;
    world.QueriesHitBackfaces = true;
    world.QueriesHitTriggers = false;
    world.SimulationMode = engine::SimulationMode::Script;
    world.AutoSyncTransforms = true;
    world.ReuseCollisionCallbacks = true;
    world.InvokeCollisionCallbacks = false;
    world.ClothGravity = {1, 2, 3};
    world.ImprovedPatchFriction = true;
    world.DefaultMaxAngularSpeed = 9;
    world.InterCollisionSettingsToggle = true;
    world.InterCollisionDistance = 0.7f;
    world.InterCollisionStiffness = 0.9f;
    return world;
}

TEST(SerializedPhysicsTests, DefaultRestoresEverySettingAfterAWorld) {
    // Starts from the defaults and not from whatever ran before, since the captured state serves
    // as the reference.
    SerializedPhysics::Default().Apply();
    const auto standard = EngineSettings();
    WorldSettings().Apply();
    EXPECT_EQ(Physics::gravity, Vector3(0, -3, 0));
    // Without this check the final comparison would also pass if Apply did nothing.
    EXPECT_NE(EngineSettings(), standard);
    SerializedPhysics::Default().Apply();
    EXPECT_EQ(EngineSettings(), standard);
    // Pins actual numbers, because equality with the first capture shows only that two
    // applications of the defaults agree.
    EXPECT_EQ(Physics::gravity, Vector3(0, -9.81f, 0));
    EXPECT_EQ(Physics::defaultSolverIterations, 6);
    EXPECT_TRUE(Physics::queriesHitTriggers);
}

TEST(SerializedPhysicsTests, UpdateThenApplyLeavesTheEngineUnchanged) {
    WorldSettings().Apply();
    const auto before = EngineSettings();
    SerializedPhysics snapshot;
    snapshot.Update();
    // Puts other values in between, so the snapshot has to restore the world's settings and cannot
    // pass by leaving the engine alone.
    SerializedPhysics::Default().Apply();
    snapshot.Apply();
    EXPECT_EQ(EngineSettings(), before);
    SerializedPhysics::Default().Apply();
}

}  // namespace
}  // namespace ql
