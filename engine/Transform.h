#pragma once

#include <cstddef>
#include <vector>

#include "engine/Component.h"

namespace ql::engine {

// The node of a scene object in the scene hierarchy: a parent and ordered
// children. Every scene object has exactly one, made with it; it cannot be
// destroyed on its own. Parent and child links are plain pointers between
// live transforms: destroying a scene object unlinks it from its parent and
// destroys its children first, so no link ever points at a dead transform.
// Main thread only.
class Transform final : public Component {
public:
    Transform();
    ~Transform() override;

    Transform* parent() const noexcept { return _parent; }
    // A null parent makes the object a scene root. Re-parenting under itself
    // or one of its descendants throws ArgumentException. Active-in-hierarchy
    // changes caused by the move run the enable and disable hooks.
    void SetParent(Transform* parent);

    std::size_t ChildCount() const noexcept { return _children.size(); }
    Transform* GetChild(std::size_t index) const;
    const std::vector<Transform*>& Children() const noexcept { return _children; }

    // True when this is `ancestor` or lies anywhere below it.
    bool IsChildOf(const Transform* ancestor) const noexcept;
    Transform* root() noexcept;

private:
    friend class GameObject;
    void Unlink();

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
};

}  // namespace ql::engine
