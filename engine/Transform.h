#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// The node of a scene object in the scene hierarchy: a parent, ordered
// children and a local position, rotation and scale relative to the parent
// (world values are composed through the ancestors: scale, then rotate,
// then translate, at each level). Every scene object has exactly one, made
// with it; it cannot be destroyed on its own. Parent and child links are
// plain pointers between live transforms: destroying a scene object unlinks
// it from its parent and destroys its children first, so no link ever points
// at a dead transform. World values are kept once computed and recomputed
// after a change of the local values of the transform or of an ancestor, or
// of the parent; reading them costs the same at any depth. Main thread only.
class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    Transform* Parent() const noexcept { return _parent; }
    // A null parent makes the object a scene root. With `worldPositionStays`
    // the world position and rotation (and, as far as a scale vector can
    // express it, the world scale) are kept; otherwise the local values are.
    // Re-parenting under itself or one of its descendants throws
    // ArgumentException. Active-in-hierarchy changes caused by the move run
    // the enable and disable hooks.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    std::size_t ChildCount() const noexcept { return _children.size(); }
    Transform* GetChild(std::size_t index) const;
    const std::vector<Transform*>& Children() const noexcept { return _children; }

    // True when this is `ancestor` or lies anywhere below it.
    bool IsChildOf(const Transform* ancestor) const noexcept;
    Transform* Root() noexcept;

    const Vector3& LocalPosition() const noexcept { return _localPosition; }
    void SetLocalPosition(const Vector3& position) noexcept {
        _localPosition = position;
        InvalidateWorld();
    }
    const Quaternion& LocalRotation() const noexcept { return _localRotation; }
    void SetLocalRotation(const Quaternion& rotation) noexcept {
        _localRotation = rotation.Normalized();
        InvalidateWorld();
    }
    const Vector3& LocalScale() const noexcept { return _localScale; }
    void SetLocalScale(const Vector3& scale) noexcept {
        _localScale = scale;
        InvalidateWorld();
    }
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) {
        _localRotation = Quaternion::Euler(degrees);
        InvalidateWorld();
    }

    Vector3 Position() const {
        const Matrix4x4& m = World().localToWorld;
        return {m.m[0][3], m.m[1][3], m.m[2][3]};
    }
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    // The world scale as a vector (exact without rotated non-uniform scales).
    Vector3 LossyScale() const { return World().lossyScale; }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // Local to world: a point (scale, rotation and position), a vector
    // (scale and rotation) and a direction (rotation only); and back. Going
    // back, a zero scale component maps to zero rather than to infinity.
    Vector3 TransformPoint(const Vector3& point) const {
        return World().localToWorld.MultiplyPoint3x4(point);
    }
    Vector3 TransformVector(const Vector3& vector) const {
        return World().localToWorld.MultiplyVector(vector);
    }
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformPoint(const Vector3& point) const { return Undo().MultiplyPoint3x4(point); }
    Vector3 InverseTransformVector(const Vector3& vector) const { return Undo().MultiplyVector(vector); }
    Vector3 InverseTransformDirection(const Vector3& direction) const {
        return Quaternion::Inverse(Rotation()) * direction;
    }

    // Local space to world space, and back (the general inverse: zero when
    // a scale is zero).
    Matrix4x4 LocalToWorldMatrix() const { return World().localToWorld; }
    Matrix4x4 WorldToLocalMatrix() const;

private:
    friend class GameObject;
    void Unlink();

    // What has been computed of the world values; a transform whose world
    // values are stale has only stale descendants, so invalidation stops
    // where it meets one.
    enum : std::uint8_t { kWorld = 1, kRotation = 2, kUndo = 4, kWorldToLocal = 8 };
    struct WorldValues {
        Matrix4x4 localToWorld;
        // Undoes each level from the root down: position, rotation, then
        // scale with zero components kept at zero.
        Matrix4x4 undo;
        Matrix4x4 worldToLocal;
        Quaternion rotation;  // computed on demand, apart from the rest
        Vector3 lossyScale;
    };

    void InvalidateWorld() noexcept {
        if (_computed & kWorld)
            InvalidateSubtree();
    }
    // Marks this transform and every descendant stale, whatever they hold.
    void InvalidateSubtree() noexcept;
    const WorldValues& World() const {
        if (!(_computed & kWorld))
            ComputeWorld();
        return _world;
    }
    const Matrix4x4& Undo() const;
    void ComputeWorld() const;

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::One();
    mutable std::uint8_t _computed = 0;
    mutable WorldValues _world;
};

// Tweenable by name: "localPosition", "localRotation", "localScale",
// "position", "rotation".
void RegisterMembers(base::MemberTypeBuilder<Transform>& type);

}  // namespace ql::engine
