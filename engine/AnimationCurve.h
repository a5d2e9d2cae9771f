#pragma once

#include <utility>
#include <vector>

#include "engine/Keyframe.h"

namespace ql::engine {

// An animation curve as a plain ordered list of keys; evaluation belongs to
// the animation system and is not needed headless. A value type.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {}

    const std::vector<Keyframe>& keys() const noexcept { return _keys; }
    void SetKeys(std::vector<Keyframe> keys) { _keys = std::move(keys); }
    int length() const noexcept { return static_cast<int>(_keys.size()); }

private:
    std::vector<Keyframe> _keys;
};

}  // namespace ql::engine
