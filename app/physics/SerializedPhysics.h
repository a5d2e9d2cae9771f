#pragma once

#include "engine/Physics.h"
#include "engine/math/Vector3.h"

namespace ql {

// A storable copy of the engine's global physics settings. A room join
// applies Default to restore the standard settings; a world scene applies
// its own record while it loads. Apply and Update set and read the settings
// in the order of the fields, unvalidated. Main thread only.
class SerializedPhysics {
public:
    engine::Vector3 Gravity{0, -9.81f, 0};
    float BounceThreshold = 2;
    float DefaultMaxDepenetrationVelocity = 10;
    float SleepThreshold = 0.005f;
    float DefaultContactOffset = 0.01f;
    int DefaultSolverIterations = 6;
    int DefaultSolverVelocityIterations = 1;
    bool QueriesHitBackfaces = false;
    bool QueriesHitTriggers = true;
    engine::SimulationMode SimulationMode = engine::SimulationMode::FixedUpdate;
    bool AutoSyncTransforms = false;
    bool ReuseCollisionCallbacks = false;
    bool InvokeCollisionCallbacks = true;
    engine::Vector3 ClothGravity{0, -9.81f, 0};
    bool ImprovedPatchFriction = false;
    float DefaultMaxAngularSpeed = 50;
    bool InterCollisionSettingsToggle = false;
    float InterCollisionDistance = 0.1f;
    float InterCollisionStiffness = 0.2f;

    // The standard settings; shared and never changed.
    static const SerializedPhysics& Default();

    void Apply() const;
    void Update();
};

}  // namespace ql
