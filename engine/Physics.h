#pragma once

#include "engine/math/Vector3.h"

namespace ql::engine {

// How the physics world is stepped.
enum class SimulationMode : int { FixedUpdate = 0, Update = 1, Script = 2 };

// The engine's global physics settings. Headless there is no physics world
// to simulate; the settings are kept so that code can apply and read them.
// Values are stored as given. Main thread only.
struct Physics {
    static inline Vector3 gravity{0, -9.81f, 0};
    static inline float bounceThreshold = 2;
    static inline float defaultMaxDepenetrationVelocity = 10;
    static inline float sleepThreshold = 0.005f;
    static inline float defaultContactOffset = 0.01f;
    static inline int defaultSolverIterations = 6;
    static inline int defaultSolverVelocityIterations = 1;
    static inline bool queriesHitBackfaces = false;
    static inline bool queriesHitTriggers = true;
    static inline SimulationMode simulationMode = SimulationMode::FixedUpdate;
    static inline bool autoSyncTransforms = false;
    static inline bool reuseCollisionCallbacks = false;
    static inline bool invokeCollisionCallbacks = true;
    static inline Vector3 clothGravity{0, -9.81f, 0};
    static inline bool improvedPatchFriction = false;
    static inline float defaultMaxAngularSpeed = 50;
    static inline bool interCollisionSettingsToggle = false;
    static inline float interCollisionDistance = 0.1f;
    static inline float interCollisionStiffness = 0.2f;
};

}  // namespace ql::engine
