#pragma once

namespace ql::engine {

// Which tangents of a key are weighted.
enum class WeightedMode : int { None = 0, In = 1, Out = 2, Both = 3 };

// One key of an animation curve.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    float inWeight = 0;
    float outWeight = 0;
    WeightedMode weightedMode = WeightedMode::None;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

}  // namespace ql::engine
