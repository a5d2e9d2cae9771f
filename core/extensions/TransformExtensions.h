#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace ql::engine {
class Component;
class Transform;
}  // namespace ql::engine

namespace ql {

// Helpers on scene-object transforms. Main thread only (GetPath shares one
// text buffer between calls).
class TransformExtensions {
public:
    // Turns about the vertical only to face the point; a point straight
    // above or below changes nothing.
    static void LookAtXZ(engine::Transform* transform, const engine::Vector3& position);
    // World position, world rotation and local scale of `other`.
    static void CopyFrom(engine::Transform* transform, const engine::Transform* other);
    // The names below `root` (all ancestors when null) down to the transform,
    // joined with "/".
    static std::string GetPath(const engine::Transform* transform, const engine::Transform* root = nullptr);
    // The transform is one of the components' transforms or lies below one.
    static bool IsChildOf(const engine::Transform* transform,
                          const std::vector<engine::Component*>& behaviours);
    // `ancestor` is a parent or any parent above it (not the transform itself).
    static bool IsDescendentOf(const engine::Transform* transform, const engine::Transform* ancestor);
    // DestroySafe on every child's scene object, last child first.
    static void DestroyAllChildren(engine::Transform* transform);
    // The right and up axes through the local-to-world matrix: rotation and
    // scale, no translation.
    static engine::Vector3 GetScaledRight(const engine::Transform* transform);
    static engine::Vector3 GetScaledUp(const engine::Transform* transform);
};

}  // namespace ql
