#pragma once

#include "engine/Component.h"

namespace ql::engine {

// A component that can be switched on and off. Main thread only.
class Behaviour : public Component {
public:
    bool Enabled() const noexcept { return _enabled; }
    // Switching runs OnEnable/OnDisable of a MonoBehaviour whose scene
    // object is active in the hierarchy; setting the current value again
    // does nothing.
    void SetEnabled(bool enabled);
    // Enabled, alive and its scene object active in the hierarchy.
    bool IsActiveAndEnabled() const noexcept;

protected:
    Behaviour() = default;

private:
    bool _enabled = true;
};

}  // namespace ql::engine
