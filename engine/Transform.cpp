#include "engine/Transform.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/reflection/MemberRegistry.h"
#include "engine/GameObject.h"

namespace ql::engine {

namespace {

// Undoes a scale; a zero component maps to zero rather than to infinity.
Vector3 Unscale(const Vector3& v, const Vector3& scale) {
    auto div = [](float a, float s) { return s == 0 ? 0.0f : a / s; };
    return {div(v.x, scale.x), div(v.y, scale.y), div(v.z, scale.z)};
}

}  // namespace

Transform::Transform() = default;
Transform::~Transform() = default;

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (!IsAlive()) throw base::InvalidOperationException("The transform has been destroyed.");
    if (parent != nullptr) {
        if (!Object::IsAlive(parent)) throw base::ArgumentException("The new parent has been destroyed.");
        if (parent->IsChildOf(this))
            throw base::ArgumentException("A transform cannot be parented under itself or its descendants.");
    }
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    Unlink();
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    if (worldPositionStays) {
        SetPositionAndRotation(position, rotation);
        _localScale = _parent ? Unscale(scale, _parent->LossyScale()) : scale;
    }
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

Transform* Transform::Root() noexcept {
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

Vector3 Transform::Position() const { return _parent ? _parent->TransformPoint(_localPosition) : _localPosition; }

void Transform::SetPosition(const Vector3& position) {
    _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
}

Quaternion Transform::Rotation() const {
    return _parent ? (_parent->Rotation() * _localRotation).Normalized() : _localRotation;
}

void Transform::SetRotation(const Quaternion& rotation) {
    _localRotation = (_parent ? Quaternion::Inverse(_parent->Rotation()) * rotation : rotation).Normalized();
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::LossyScale() const {
    return _parent ? Vector3::Scale(_parent->LossyScale(), _localScale) : _localScale;
}

Vector3 Transform::TransformPoint(const Vector3& point) const {
    const Vector3 inParent = _localRotation * Vector3::Scale(_localScale, point) + _localPosition;
    return _parent ? _parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::TransformVector(const Vector3& vector) const {
    const Vector3 inParent = _localRotation * Vector3::Scale(_localScale, vector);
    return _parent ? _parent->TransformVector(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    const Vector3 inParent = _parent ? _parent->InverseTransformPoint(point) : point;
    return Unscale(Quaternion::Inverse(_localRotation) * (inParent - _localPosition), _localScale);
}

Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
    const Vector3 inParent = _parent ? _parent->InverseTransformVector(vector) : vector;
    return Unscale(Quaternion::Inverse(_localRotation) * inParent, _localScale);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    return _parent ? _parent->LocalToWorldMatrix() * local : local;
}

void RegisterMembers(base::MemberTypeBuilder<Transform>& type) {
    type.Property<Vector3>(
            "localPosition", [](Transform& t) { return t.LocalPosition(); },
            [](Transform& t, const Vector3& v) { t.SetLocalPosition(v); })
        .Property<Quaternion>(
            "localRotation", [](Transform& t) { return t.LocalRotation(); },
            [](Transform& t, const Quaternion& v) { t.SetLocalRotation(v); })
        .Property<Vector3>(
            "localScale", [](Transform& t) { return t.LocalScale(); },
            [](Transform& t, const Vector3& v) { t.SetLocalScale(v); })
        .Property<Vector3>(
            "position", [](Transform& t) { return t.Position(); },
            [](Transform& t, const Vector3& v) { t.SetPosition(v); })
        .Property<Quaternion>(
            "rotation", [](Transform& t) { return t.Rotation(); },
            [](Transform& t, const Quaternion& v) { t.SetRotation(v); });
}

}  // namespace ql::engine
