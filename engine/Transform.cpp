/*
 * Keeps the parent and child links and derives world values from local ones on demand. Reading a
 * world value first brings the localToWorld matrix up to date, pulling in stale ancestors, and
 * rotation and the two inverse matrices are then filled in separately when asked for. Changes to
 * local values or links clear the flags down the subtree. World setters convert into the parent's
 * space and go through the local setters, so they invalidate in the same way.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/reflection/MemberRegistry.h"
#include "engine/GameObject.h"

namespace ql::engine {

namespace {

float InverseOrZero(float s) { return s == 0 ? 0.0f : 1.0f / s; }

// Undoes a scale; a zero component maps to zero rather than to infinity.
Vector3 Unscale(const Vector3& v, const Vector3& scale) {
    auto div = [](float a, float s) { return s == 0 ? 0.0f : a / s; };
    return {div(v.x, scale.x), div(v.y, scale.y), div(v.z, scale.z)};
}

// The local step undone: subtract the position, rotate back, then divide by
// the scale (a zero component maps to zero rather than to infinity).
Matrix4x4 UndoLocal(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    // Starts from the inverse rotation alone. Scaling row i by the inverse of scale component i
    // makes the division happen after the rotation.
    Matrix4x4 r = Matrix4x4::TRS(Vector3::Zero(), Quaternion::Inverse(rotation), Vector3::One());
    const float unscale[3] = {InverseOrZero(scale.x), InverseOrZero(scale.y), InverseOrZero(scale.z)};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] *= unscale[i];
    }
    // Folds the subtraction of the position into the translation column. With position 5, scale 2
    // and no rotation the column is -2.5, so 9 maps to 4.5 - 2.5 = 2.
    const Vector3 back = r.MultiplyVector(position);
    r.m[0][3] = -back.x, r.m[1][3] = -back.y, r.m[2][3] = -back.z;
    return r;
}

// parent * local for matrices whose last row is (0, 0, 0, 1), as every
// transform's is: the same sums as the general product, without the terms
// that are known to be zero.
Matrix4x4 ComposeAffine(const Matrix4x4& parent, const Matrix4x4& local) {
    // Only the first three rows are written below; the last row comes from the default-constructed
    // matrix.
    Matrix4x4 r;
    for (int i = 0; i < 3; ++i) {
        const float* a = parent.m[i];
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a[0] * local.m[0][j] + a[1] * local.m[1][j] + a[2] * local.m[2][j];
        r.m[i][3] = a[0] * local.m[0][3] + a[1] * local.m[1][3] + a[2] * local.m[2][3] + a[3];
    }
    return r;
}

}  // namespace

Transform::Transform() = default;
Transform::~Transform() = default;

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (!IsAlive()) throw base::InvalidOperationException("The transform has been destroyed.");
    // The checks come before any change, so a rejected parent leaves the hierarchy as it was.
    // IsChildOf counts the transform itself, which also rules out self-parenting.
    if (parent != nullptr) {
        if (!Object::IsAlive(parent)) throw base::ArgumentException("The new parent has been destroyed.");
        if (parent->IsChildOf(this))
            throw base::ArgumentException("A transform cannot be parented under itself or its descendants.");
    }
    // Read while the old parent is still linked; after Unlink these would describe a different
    // place.
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    Unlink();
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);
    // Unconditional, since Unlink does nothing for a former root and the values computed under no
    // parent would otherwise survive.
    InvalidateSubtree();
    if (worldPositionStays) {
        SetPositionAndRotation(position, rotation);
        // Divided component by component: a world scale of 6 under a parent of scale 2 becomes a
        // local 3.
        SetLocalScale(_parent ? Unscale(scale, _parent->LossyScale()) : scale);
    }
    // Comes last, so the game object sees the final links and local values.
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
    // std::remove shifts the later siblings down, so their order is kept.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
    InvalidateWorld();
}

// Children go through InvalidateWorld, which stops at stale ones. That is sound because computing
// a child always computes its parent first, so a stale transform has no current descendants.
void Transform::InvalidateSubtree() noexcept {
    _computed = 0;
    for (Transform* child : _children) child->InvalidateWorld();
}

void Transform::ComputeWorld() const {
    const Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    if (_parent) {
        // Recurses upward only as far as the nearest ancestor whose world values are current.
        const WorldValues& up = _parent->World();
        _world.localToWorld = ComposeAffine(up.localToWorld, local);
        _world.lossyScale = Vector3::Scale(up.lossyScale, _localScale);
    } else {
        _world.localToWorld = local;
        _world.lossyScale = _localScale;
    }
    // Assigned rather than or-ed in, which drops the flags of rotation and both inverses.
    _computed = kWorld;
}

Quaternion Transform::Rotation() const {
    // Must come before the flag test, because ComputeWorld resets _computed and would wipe a flag
    // set earlier. Undo and WorldToLocalMatrix follow the same order.
    World();
    if (!(_computed & kRotation)) {
        // Normalizing at each level keeps rounding errors from building up down a deep hierarchy.
        _world.rotation = _parent ? (_parent->Rotation() * _localRotation).Normalized() : _localRotation;
        _computed |= kRotation;
    }
    return _world.rotation;
}

const Matrix4x4& Transform::Undo() const {
    World();
    if (!(_computed & kUndo)) {
        const Matrix4x4 local = UndoLocal(_localPosition, _localRotation, _localScale);
        // The parent's undo is the right-hand factor and so acts first: a world point is taken
        // into the parent's space, then into this one.
        _world.undo = _parent ? ComposeAffine(local, _parent->Undo()) : local;
        _computed |= kUndo;
    }
    return _world.undo;
}

Matrix4x4 Transform::WorldToLocalMatrix() const {
    const WorldValues& world = World();
    if (!(_computed & kWorldToLocal)) {
        // Inverts the whole matrix, unlike Undo, which treats each scale component apart and so
        // still gives usable results when just one is zero.
        _world.worldToLocal = world.localToWorld.Inverse();
        _computed |= kWorldToLocal;
    }
    return _world.worldToLocal;
}

void Transform::SetPosition(const Vector3& position) {
    // Under an unrotated parent at 10 with scale 2, world 16 becomes local (16 - 10) / 2 = 3.
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternion& rotation) {
    // Rotation is the parent's rotation times the local one, so the parent's inverse is applied on
    // the left.
    SetLocalRotation(_parent ? Quaternion::Inverse(_parent->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    // Both conversions depend only on the parent, so neither call disturbs the other's result.
    SetPosition(position);
    SetRotation(rotation);
}

// Each setter goes through the public methods, so a tweened value also marks the cached world
// values stale.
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
