/*
 * Builds a scene object around its Transform, keeps its active state in step with the hierarchy,
 * and takes it apart again. A new object is registered in the running engine's object list, which
 * holds a strong reference until teardown erases it. Every component enters through Attach, except
 * a replacement transform, which takes over slot 0 and the hierarchy links of the old one.
 * Activation changes run in two passes over the subtree: flags first, then components. Teardown
 * goes through components, children and the transform before the object leaves the engine's list.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/EngineState.h"
#include "engine/MonoBehaviour.h"
#include "engine/Transform.h"

namespace ql::engine {

GameObject::GameObject(Passkey, std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

std::shared_ptr<GameObject> GameObject::Create(std::string name) {
    detail::EngineState& state = detail::RequireState("GameObject::Create");
    auto go = std::make_shared<GameObject>(Passkey{}, std::move(name));
    auto transform = std::make_shared<Transform>();
    go->_transform = transform.get();
    // _transform is set before Attach because activation code run from there may already ask for
    // the transform. Attach calls shared_from_this, so the object must already be owned by a
    // shared_ptr.
    go->Attach(transform);
    state.objects.push_back(go);
    return go;
}

void GameObject::RequireAlive() const {
    // An object whose destruction has begun is refused as well, so AddComponent cannot attach
    // anything new to it.
    if (!IsAlive() || IsBeingDestroyed())
        throw base::InvalidOperationException("The game object '" + Name() + "' has been destroyed.");
}

void GameObject::Attach(const std::shared_ptr<Component>& component) {
    component->SetOwner(std::static_pointer_cast<GameObject>(shared_from_this()));
    _components.push_back(component);
    if (auto behaviour = std::dynamic_pointer_cast<MonoBehaviour>(component)) {
        // The behaviour is listed before its activation is refreshed, since that step can run
        // hooks that rely on the engine knowing it.
        if (detail::EngineState* state = detail::CurrentState()) detail::BehaviourList::Add(*state, *behaviour);
    }
    component->RefreshActivation();
}

void GameObject::RemoveComponent(const Component* component) {
    // The transform keeps slot 0 for as long as the object has one; it is changed only by
    // ReplaceTransform.
    if (component == _transform) return;
    auto it = std::find_if(_components.begin(), _components.end(),
                           [component](const auto& c) { return c.get() == component; });
    if (it != _components.end()) _components.erase(it);
}

void GameObject::ReplaceTransform(const std::shared_ptr<Transform>& replacement) {
    Transform* old = _transform;
    replacement->_localPosition = old->_localPosition;
    replacement->_localRotation = old->_localRotation;
    replacement->_localScale = old->_localScale;
    replacement->_parent = old->_parent;
    replacement->_children = std::move(old->_children);
    old->_children.clear();
    // The new pointer goes into the old one's place in the parent's list, so the sibling order is
    // unchanged.
    if (old->_parent) std::replace(old->_parent->_children.begin(), old->_parent->_children.end(), old, replacement.get());
    old->_parent = nullptr;
    for (Transform* child : replacement->_children) child->_parent = replacement.get();
    // The children's world values were computed through the old transform.
    replacement->InvalidateSubtree();
    replacement->SetOwner(std::static_pointer_cast<GameObject>(shared_from_this()));
    // Overwriting slot 0 drops the list's reference to the old transform, so this copy keeps it
    // alive through the calls below.
    const std::shared_ptr<Component> keep = _components.front();
    _components.front() = replacement;
    _transform = replacement.get();
    // Detached from this object first, so its teardown leaves the object alone.
    old->SetOwner(nullptr);
    Object::DestroyImmediate(old);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) throw base::ArgumentOutOfRangeException("A layer must be in the range 0 to 31.");
    _layer = layer;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || !IsAlive()) return;
    _activeSelf = active;
    RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
    UpdateActiveInHierarchy();
    RefreshComponents();
}

void GameObject::UpdateActiveInHierarchy() noexcept {
    const Transform* parent = _transform ? _transform->Parent() : nullptr;
    const GameObject* above = parent ? parent->gameObject() : nullptr;
    // With parent P inactive and this object's own flag true, the result is false; activating P
    // recomputes it as true and carries on down. A child whose own flag is false stays false, and
    // the walk stops there.
    const bool active = _activeSelf && (above == nullptr || above->_activeInHierarchy);
    // Descendants depend on this object only through this state.
    if (active == _activeInHierarchy) return;
    _activeInHierarchy = active;
    if (!_transform) return;
    for (Transform* child : _transform->Children()) {
        if (GameObject* go = child->gameObject()) go->UpdateActiveInHierarchy();
    }
}

void GameObject::RefreshComponents() {
    // Hooks run by RefreshActivation may add or remove components, so the loop walks a copy and
    // skips those destroyed on the way.
    const auto components = _components;
    for (const auto& c : components) {
        if (Object::IsAlive(c)) c->RefreshActivation();
    }
    if (!_transform) return;
    const auto children = _transform->Children();
    for (Transform* child : children) {
        if (GameObject* go = child->gameObject()) go->RefreshComponents();
    }
}

void GameObject::OnTeardown() {
    // Erasing the entry in the engine's list can release the last other reference, so this one
    // keeps the object valid until the function returns.
    const auto keep = shared_from_this();
    const auto components = _components;
    for (const auto& c : components) {
        if (c.get() != _transform) Object::DestroyImmediate(c.get());
    }
    if (_transform) {
        // A child's own teardown unlinks its transform from the hierarchy, which can alter the
        // live list, hence the copy. Children go before this transform so that they still have a
        // parent to unlink from.
        const auto children = _transform->Children();
        for (Transform* child : children) Object::DestroyImmediate(child->gameObject());
        _transform->Unlink();
        Object::DestroyImmediate(_transform);
    }
    if (detail::EngineState* state = detail::CurrentState()) {
        auto& objects = state->objects;
        objects.erase(std::remove_if(objects.begin(), objects.end(), [this](const auto& o) { return o.get() == this; }),
                      objects.end());
    }
}

}  // namespace ql::engine
