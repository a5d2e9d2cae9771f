#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Coroutine.h"
#include "engine/GameObject.h"
#include "engine/IEnumerator.h"
#include "engine/Routine.h"

namespace ql::engine {

namespace detail {
struct BehaviourList;
}  // namespace detail

// A behaviour with script hooks, called on the main thread:
// - Awake: once, when the component is added to an active scene object, or
//   when its scene object first becomes active in the hierarchy.
// - OnEnable / OnDisable: each time it becomes enabled-and-active or stops
//   being so (after Awake; OnDisable also before OnDestroy).
// - Start: once, in EarlyUpdate.ScriptRunDelayedStartupFrame of the first
//   frame that begins with the behaviour enabled and active; FixedUpdate,
//   Update and LateUpdate are called only after Start.
// - FixedUpdate (per fixed step), Update, LateUpdate: each frame while
//   enabled and active, in the order the behaviours were added.
// - OnDestroy: once, when destroyed, if Awake had run.
// An exception from a hook is logged and does not stop the frame.
// Routines run while the scene object is active, also while the behaviour
// is disabled; deactivating the scene object or destroying the behaviour
// stops them.
class MonoBehaviour : public Behaviour {
public:
    ~MonoBehaviour() override;

    // Runs the routine's first step now, then once per frame. Returns null
    // (after logging an error) when the behaviour is dead or its scene object
    // inactive, and a finished handle when the routine ends in its first step.
    std::shared_ptr<Coroutine> StartCoroutine(Routine routine);
    std::shared_ptr<Coroutine> StartCoroutine(std::unique_ptr<IEnumerator> routine);
    // A null or finished handle, or one of another behaviour, is ignored.
    void StopCoroutine(const std::shared_ptr<Coroutine>& routine);
    void StopAllCoroutines();

protected:
    MonoBehaviour();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    void RefreshActivation() override;
    void OnTeardown() override;

private:
    friend class Engine;
    friend struct detail::BehaviourList;

    enum class Hook { Awake, OnEnable, Start, FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy };
    void Invoke(Hook hook);
    // Started, enabled and active: called every frame for every behaviour,
    // so it reads only flags (the scene object keeps its active state).
    bool IsRunnable() const noexcept {
        if (!_started || !Enabled() || !IsAlive())
            return false;
        const GameObject* go = gameObject();
        return go != nullptr && go->ActiveInHierarchy();
    }

    std::vector<std::weak_ptr<Coroutine>> _coroutines;
    // Index in the engine's behaviour list, or kNotListed.
    static constexpr std::size_t kNotListed = static_cast<std::size_t>(-1);
    std::size_t _listIndex = kNotListed;
    bool _awoken = false;
    bool _started = false;
    bool _enableNotified = false;
};

}  // namespace ql::engine
