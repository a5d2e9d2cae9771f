#pragma once

#include <cstddef>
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
// at a dead transform. Main thread only.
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
    void SetLocalPosition(const Vector3& position) noexcept { _localPosition = position; }
    const Quaternion& LocalRotation() const noexcept { return _localRotation; }
    void SetLocalRotation(const Quaternion& rotation) noexcept { _localRotation = rotation.Normalized(); }
    const Vector3& LocalScale() const noexcept { return _localScale; }
    void SetLocalScale(const Vector3& scale) noexcept { _localScale = scale; }
    Vector3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { _localRotation = Quaternion::Euler(degrees); }

    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    // The world scale as a vector (exact without rotated non-uniform scales).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // Local to world: a point (scale, rotation and position), a vector
    // (scale and rotation) and a direction (rotation only); and back.
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 TransformDirection(const Vector3& direction) const { return Rotation() * direction; }
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const {
        return Quaternion::Inverse(Rotation()) * direction;
    }

    // Local space to world space, and back.
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

private:
    friend class GameObject;
    void Unlink();

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::One();
};

// Tweenable by name: "localPosition", "localRotation", "localScale",
// "position", "rotation".
void RegisterMembers(base::MemberTypeBuilder<Transform>& type);

}  // namespace ql::engine
