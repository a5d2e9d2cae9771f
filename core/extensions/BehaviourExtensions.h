#pragma once

namespace ql::engine {
class Behaviour;
}

namespace ql {

// Switching components on and off without needless notifications. Main
// thread only.
class BehaviourExtensions {
public:
    // Sets the flag only when the component is alive and the flag differs.
    static void SetEnabled(engine::Behaviour* behaviour, bool enabled);
};

}  // namespace ql
