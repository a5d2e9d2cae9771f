/*
 * Copies physics settings between a record and the engine's global Physics values, in either
 * direction. Apply writes the record out and Update reads the current globals back in, so Update
 * followed later by Apply restores what was in force at the Update. The two lists mirror each
 * other: a setting added to one must be added to the other, or it is lost on the round trip.
 */
#include "app/physics/SerializedPhysics.h"

namespace ql {

using engine::Physics;

const SerializedPhysics& SerializedPhysics::Default() {
    // Built on the first call from the field initialisers in the header, then shared. Being const,
    // it can be applied but not updated; a caller that wants to change values needs its own copy.
    static const SerializedPhysics standard;
    return standard;
}

void SerializedPhysics::Apply() const {
    // Every field is written, changed or not, so nothing from an earlier record remains: a gravity
    // of -4 left by one scene becomes -9.81 again once Default is applied.
    Physics::gravity = Gravity;
    Physics::bounceThreshold = BounceThreshold;
    Physics::defaultMaxDepenetrationVelocity = DefaultMaxDepenetrationVelocity;
    Physics::sleepThreshold = SleepThreshold;
    Physics::defaultContactOffset = DefaultContactOffset;
    Physics::defaultSolverIterations = DefaultSolverIterations;
    Physics::defaultSolverVelocityIterations = DefaultSolverVelocityIterations;
    Physics::queriesHitBackfaces = QueriesHitBackfaces;
    Physics::queriesHitTriggers = QueriesHitTriggers;
    Physics::simulationMode = SimulationMode;
    Physics::autoSyncTransforms = AutoSyncTransforms;
    Physics::reuseCollisionCallbacks = ReuseCollisionCallbacks;
    Physics::invokeCollisionCallbacks = InvokeCollisionCallbacks;
    Physics::clothGravity = ClothGravity;
    Physics::improvedPatchFriction = ImprovedPatchFriction;
    Physics::defaultMaxAngularSpeed = DefaultMaxAngularSpeed;
    // The distance and stiffness below are written even when this toggle is off.
    Physics::interCollisionSettingsToggle = InterCollisionSettingsToggle;
    Physics::interCollisionDistance = InterCollisionDistance;
    Physics::interCollisionStiffness = InterCollisionStiffness;
}

void SerializedPhysics::Update() {
    // Overwrites the whole record, so values held before the call are gone.
    Gravity = Physics::gravity;
    BounceThreshold = Physics::bounceThreshold;
    DefaultMaxDepenetrationVelocity = Physics::defaultMaxDepenetrationVelocity;
    SleepThreshold = Physics::sleepThreshold;
    DefaultContactOffset = Physics::defaultContactOffset;
    DefaultSolverIterations = Physics::defaultSolverIterations;
    DefaultSolverVelocityIterations = Physics::defaultSolverVelocityIterations;
    QueriesHitBackfaces = Physics::queriesHitBackfaces;
    QueriesHitTriggers = Physics::queriesHitTriggers;
    SimulationMode = Physics::simulationMode;
    AutoSyncTransforms = Physics::autoSyncTransforms;
    ReuseCollisionCallbacks = Physics::reuseCollisionCallbacks;
    InvokeCollisionCallbacks = Physics::invokeCollisionCallbacks;
    ClothGravity = Physics::clothGravity;
    ImprovedPatchFriction = Physics::improvedPatchFriction;
    DefaultMaxAngularSpeed = Physics::defaultMaxAngularSpeed;
    InterCollisionSettingsToggle = Physics::interCollisionSettingsToggle;
    InterCollisionDistance = Physics::interCollisionDistance;
    InterCollisionStiffness = Physics::interCollisionStiffness;
}

}  // namespace ql
