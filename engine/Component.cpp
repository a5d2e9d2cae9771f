/*
 * Routes a component's name, transform and teardown through the scene object it belongs to.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"

namespace ql::engine {

Component::Component() = default;
Component::~Component() = default;

void Component::SetOwner(const std::shared_ptr<GameObject>& owner) noexcept {
    _gameObject = owner;
    _owner = owner.get();
}

Transform* Component::transform() const noexcept {
    GameObject* go = gameObject();
    return go ? go->transform() : nullptr;
}

const std::string& Component::Name() const {
    // With no scene object the name falls back to Object's own, while SetName then does nothing.
    if (GameObject* go = gameObject()) return go->Name();
    return Object::Name();
}

void Component::SetName(std::string name) {
    if (GameObject* go = gameObject()) go->SetName(std::move(name));
}

void Component::OnTeardown() {
    // Goes through the weak reference, so a scene object that is already released is skipped.
    if (auto go = _gameObject.lock()) go->RemoveComponent(this);
}

Object* Component::DontDestroyOnLoadTarget() { return gameObject(); }

}  // namespace ql::engine
