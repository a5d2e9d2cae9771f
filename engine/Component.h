#pragma once

#include <memory>
#include <string>

#include "engine/Object.h"

namespace ql::engine {

class GameObject;
class Transform;

// A part of a scene object. Owned by its scene object; a component handle
// kept after its scene object was released reads `gameObject()` as null.
// Main thread only.
class Component : public Object {
public:
    ~Component() override;

    // The scene object this component belongs to; null once that object has
    // been released from memory.
    GameObject* gameObject() const noexcept { return IsAlive() ? _owner : _gameObject.lock().get(); }
    Transform* transform() const noexcept;

    // The component's name is its scene object's name.
    const std::string& Name() const override;
    void SetName(std::string name) override;

    // Defined in engine/GameObject.h.
    template <class T>
    std::shared_ptr<T> GetComponent() const;

protected:
    Component();

    // Called when the scene object's active state in the hierarchy, or the
    // component's own enabled state, may have changed; and by teardown.
    virtual void RefreshActivation() {}
    void OnTeardown() override;
    Object* DontDestroyOnLoadTarget() override;

private:
    friend class GameObject;
    void SetOwner(const std::shared_ptr<GameObject>& owner) noexcept;

    std::weak_ptr<GameObject> _gameObject;
    // A live component's scene object is alive and holds it, so while the
    // component is alive this is its scene object without a lock; a dead
    // one goes through the weak reference.
    GameObject* _owner = nullptr;
};

}  // namespace ql::engine
