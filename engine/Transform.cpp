#include "engine/Transform.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/GameObject.h"

namespace ql::engine {

Transform::Transform() = default;
Transform::~Transform() = default;

void Transform::SetParent(Transform* parent) {
    if (parent == _parent) return;
    if (!IsAlive()) throw base::InvalidOperationException("The transform has been destroyed.");
    if (parent != nullptr) {
        if (!Object::IsAlive(parent)) throw base::ArgumentException("The new parent has been destroyed.");
        if (parent->IsChildOf(this)) throw base::ArgumentException("A transform cannot be parented under itself or its descendants.");
    }
    Unlink();
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    if (GameObject* go = gameObject()) go->RefreshHierarchy();
}

Transform* Transform::GetChild(std::size_t index) const {
    if (index >= _children.size()) throw base::ArgumentOutOfRangeException("Transform child out of bounds.");
    return _children[index];
}

bool Transform::IsChildOf(const Transform* ancestor) const noexcept {
    if (ancestor == nullptr) return false;
    for (const Transform* t = this; t != nullptr; t = t->_parent) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::root() noexcept {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

void Transform::Unlink() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
}

}  // namespace ql::engine
