/*
 * Combines a behaviour's own switch with its scene object's state; a dead behaviour still records
 * the switch but refreshes nothing.
 */
#include "engine/Behaviour.h"

#include "engine/GameObject.h"

namespace ql::engine {

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (IsAlive()) RefreshActivation();
}

bool Behaviour::IsActiveAndEnabled() const noexcept {
    if (!IsAlive() || !_enabled) return false;
    GameObject* go = gameObject();
    return go != nullptr && go->ActiveInHierarchy();
}

}  // namespace ql::engine
