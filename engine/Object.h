#pragma once

#include <memory>
#include <string>

#include "engine/HideFlags.h"

namespace ql::engine {

// Root of every engine object (scene objects, components, assets).
//
// Lifetime: objects are always held by std::shared_ptr (they are created
// only through GameObject::Create, GameObject::AddComponent and
// ScriptableObject::CreateInstance). The engine's scene owns live scene
// objects and they own their components; handles that code keeps are shared
// pointers too, so a destroyed object stays in memory for as long as a handle
// holds it but reads as dead (`IsAlive()` false) and never dangles.
// `Destroy` queues the object and the engine destroys it at the end of the
// current frame; `DestroyImmediate` destroys it now. Destroying twice is
// harmless. Main thread only.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsAlive() const noexcept { return _alive; }
    // Null and destroyed objects read as dead.
    static bool IsAlive(const Object* obj) noexcept { return obj != nullptr && obj->_alive; }
    template <class T>
    static bool IsAlive(const std::shared_ptr<T>& obj) noexcept {
        return IsAlive(static_cast<const Object*>(obj.get()));
    }

    virtual const std::string& Name() const { return _name; }
    virtual void SetName(std::string name) { _name = std::move(name); }

    HideFlags GetHideFlags() const noexcept { return _hideFlags; }
    void SetHideFlags(HideFlags flags) noexcept { _hideFlags = flags; }

    // Unique among the objects of this process, never reused.
    int InstanceId() const noexcept { return _instanceId; }

    // Destroys the object at the end of the current frame (at once when no
    // engine is running). Null, dead and already queued objects are ignored.
    static void Destroy(Object* obj);
    template <class T>
    static void Destroy(const std::shared_ptr<T>& obj) {
        Destroy(static_cast<Object*>(obj.get()));
    }
    static void DestroyImmediate(Object* obj);
    template <class T>
    static void DestroyImmediate(const std::shared_ptr<T>& obj) {
        DestroyImmediate(static_cast<Object*>(obj.get()));
    }

    // Keeps a scene object (the scene object of a component) across scene
    // loads. The engine runs one scene, so this only marks the object.
    static void DontDestroyOnLoad(Object* obj);
    template <class T>
    static void DontDestroyOnLoad(const std::shared_ptr<T>& obj) {
        DontDestroyOnLoad(static_cast<Object*>(obj.get()));
    }

protected:
    Object();
    explicit Object(std::string name);

    // Kind-specific teardown, run once by DestroyImmediate before the object
    // is marked dead (the object still reads as alive inside it).
    virtual void OnTeardown() {}
    // The scene object that DontDestroyOnLoad marks for this object.
    virtual Object* DontDestroyOnLoadTarget() { return nullptr; }

    bool IsMarkedDontDestroyOnLoad() const noexcept { return _dontDestroyOnLoad; }
    // Inside DestroyImmediate: still alive, but on its way out.
    bool IsBeingDestroyed() const noexcept { return _destroying; }

private:
    friend class Engine;

    std::string _name;
    HideFlags _hideFlags = HideFlags::None;
    int _instanceId;
    bool _alive = true;
    bool _destroying = false;
    bool _destroyQueued = false;
    bool _dontDestroyOnLoad = false;
};

}  // namespace ql::engine
