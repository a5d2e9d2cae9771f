#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace ql::engine {

class Transform;

// A scene object: a name, an active flag and an ordered list of components,
// the first of which is always its Transform. The running engine's scene
// owns every live scene object; destroying one destroys its components and,
// through the transform hierarchy, its children. Components are attached in
// AddComponent (adding a kind of Transform replaces the plain one, as
// its first component): a MonoBehaviour gets Awake (and OnEnable when enabled) at
// once when the object is active in the hierarchy, else when it first
// becomes so. Main thread only.
class GameObject final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    GameObject(Passkey, std::string name);
    ~GameObject() override;

    // Needs a running Engine (throws InvalidOperationException otherwise).
    static std::shared_ptr<GameObject> Create(std::string name = "New Game Object");

    template <class T>
    std::shared_ptr<T> AddComponent();
    template <class T>
    std::shared_ptr<T> GetComponent() const;
    template <class T>
    std::vector<std::shared_ptr<T>> GetComponents() const;
    // Every component, the Transform first, in the order they were added.
    const std::vector<std::shared_ptr<Component>>& Components() const noexcept { return _components; }

    Transform* transform() const noexcept { return _transform; }
    GameObject* gameObject() noexcept { return this; }

    bool ActiveSelf() const noexcept { return _activeSelf; }
    // Active and every ancestor active.
    bool ActiveInHierarchy() const noexcept { return _activeInHierarchy && IsAlive(); }
    void SetActive(bool active);

    bool IsDontDestroyOnLoad() const noexcept { return IsMarkedDontDestroyOnLoad(); }

    // The rendering layer, 0..31 (others throw ArgumentOutOfRangeException).
    int Layer() const noexcept { return _layer; }
    void SetLayer(int layer);

private:
    friend class Component;
    friend class Transform;
    friend class Object;

    void Attach(const std::shared_ptr<Component>& component);
    void OnTeardown() override;
    Object* DontDestroyOnLoadTarget() override { return this; }
    // After a change of the active flag or of the parent: brings the kept
    // active-in-hierarchy state of the subtree up to date, then re-evaluates
    // activation of its components (whose hooks then see the whole subtree
    // as it now is).
    void RefreshHierarchy();
    void UpdateActiveInHierarchy() noexcept;
    void RefreshComponents();
    void RemoveComponent(const Component* component);
    void ReplaceTransform(const std::shared_ptr<Transform>& replacement);
    void RequireAlive() const;

    std::vector<std::shared_ptr<Component>> _components;
    Transform* _transform = nullptr;
    bool _activeSelf = true;
    // Active and every ancestor active, kept up to date by every change of
    // an active flag or a parent.
    bool _activeInHierarchy = true;
    int _layer = 0;
};

template <class T>
std::shared_ptr<T> GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
    if constexpr (std::is_same_v<T, Transform>) {
        return GetComponent<Transform>();
    } else if constexpr (std::is_base_of_v<Transform, T>) {
        // A specialised transform (a UI rectangle transform) takes the
        // place of the plain one, keeping its pose and hierarchy links.
        if (auto existing = GetComponent<T>()) return existing;
        RequireAlive();
        auto replacement = std::make_shared<T>();
        ReplaceTransform(replacement);
        return replacement;
    } else {
        RequireAlive();
        auto component = std::make_shared<T>();
        Attach(component);
        return component;
    }
}

template <class T>
std::shared_ptr<T> GameObject::GetComponent() const {
    for (const auto& c : _components) {
        if (!Object::IsAlive(c)) continue;
        if (auto typed = std::dynamic_pointer_cast<T>(c)) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<std::shared_ptr<T>> GameObject::GetComponents() const {
    std::vector<std::shared_ptr<T>> result;
    for (const auto& c : _components) {
        if (!Object::IsAlive(c)) continue;
        if (auto typed = std::dynamic_pointer_cast<T>(c)) result.push_back(std::move(typed));
    }
    return result;
}

template <class T>
std::shared_ptr<T> Component::GetComponent() const {
    GameObject* go = gameObject();
    return go ? go->GetComponent<T>() : nullptr;
}

}  // namespace ql::engine
