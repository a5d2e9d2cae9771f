/*
 * Drives a behaviour's hooks and routines. RefreshActivation compares the wanted state with
 * _awoken and _enableNotified and calls Awake, OnEnable or OnDisable when they differ; OnTeardown
 * reads the same flags to decide which closing hooks are still due. Hooks run through Invoke,
 * which logs what they throw, so the code after a hook still runs. A started routine is listed
 * both here, through a weak pointer used for stopping it, and in the engine state.
 */
#include "engine/MonoBehaviour.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/EngineState.h"

namespace ql::engine {

MonoBehaviour::MonoBehaviour() = default;
MonoBehaviour::~MonoBehaviour() = default;

void MonoBehaviour::Invoke(Hook hook) {
    try {
        switch (hook) {
            case Hook::Awake: Awake(); break;
            case Hook::OnEnable: OnEnable(); break;
            case Hook::Start: Start(); break;
            case Hook::FixedUpdate: FixedUpdate(); break;
            case Hook::Update: Update(); break;
            case Hook::LateUpdate: LateUpdate(); break;
            case Hook::OnDisable: OnDisable(); break;
            case Hook::OnDestroy: OnDestroy(); break;
        }
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

void MonoBehaviour::RefreshActivation() {
    GameObject* go = gameObject();
    if (!go || !IsAlive() || IsBeingDestroyed()) return;
    const bool active = go->ActiveInHierarchy();
    if (!active) StopAllCoroutines();
    if (active && !_awoken) {
        // The flag is set before the hook runs, so a hook that leads back into this method does
        // not get Awake a second time. The enable flag below follows the same order.
        _awoken = true;
        Invoke(Hook::Awake);
    }
    // Awake may have disabled or destroyed this behaviour.
    const bool wanted = active && Enabled() && IsAlive() && !IsBeingDestroyed() && go->ActiveInHierarchy();
    if (wanted && !_enableNotified) {
        _enableNotified = true;
        Invoke(Hook::OnEnable);
    } else if (!wanted && _enableNotified) {
        _enableNotified = false;
        Invoke(Hook::OnDisable);
    }
}

void MonoBehaviour::OnTeardown() {
    if (detail::EngineState* state = detail::CurrentState()) detail::BehaviourList::Remove(*state, *this);
    if (_enableNotified) {
        _enableNotified = false;
        Invoke(Hook::OnDisable);
    }
    if (_awoken) Invoke(Hook::OnDestroy);
    StopAllCoroutines();
    Component::OnTeardown();
}

std::shared_ptr<Coroutine> MonoBehaviour::StartCoroutine(Routine routine) {
    return StartCoroutine(std::make_unique<Routine>(std::move(routine)));
}

std::shared_ptr<Coroutine> MonoBehaviour::StartCoroutine(std::unique_ptr<IEnumerator> routine) {
    if (!routine) throw base::ArgumentNullException("routine");
    GameObject* go = gameObject();
    if (!IsAlive() || IsBeingDestroyed() || !go || !go->ActiveInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + Name() + "' is inactive!");
        return nullptr;
    }
    detail::EngineState& state = detail::RequireState("MonoBehaviour::StartCoroutine");
    std::weak_ptr<MonoBehaviour> self = std::static_pointer_cast<MonoBehaviour>(shared_from_this());
    auto coroutine = std::make_shared<Coroutine>(Coroutine::Passkey{}, std::move(self), std::move(routine));
    // Expired and finished entries are dropped before the new one is added, so the list does not
    // keep growing in a behaviour that starts many short routines.
    _coroutines.erase(std::remove_if(_coroutines.begin(), _coroutines.end(),
                                     [](const auto& c) {
                                         auto locked = c.lock();
                                         return !locked || locked->IsFinished();
                                     }),
                      _coroutines.end());
    _coroutines.push_back(coroutine);
    state.coroutines.push_back(coroutine);
    // The first step runs only after the routine is in both lists, so a StopAllCoroutines call
    // made from inside that step finds it.
    coroutine->Advance();
    return coroutine;
}

void MonoBehaviour::StopCoroutine(const std::shared_ptr<Coroutine>& routine) {
    if (!routine || routine->IsFinished()) return;
    // If the owner is gone, lock() gives null, which never equals this, so the handle is ignored.
    if (routine->_owner.lock().get() != this) return;
    routine->Stop();
}

void MonoBehaviour::StopAllCoroutines() {
    // The member list is emptied before the loop, so a change to _coroutines set off by Stop
    // cannot invalidate the iteration.
    const auto coroutines = std::exchange(_coroutines, {});
    for (const auto& weak : coroutines) {
        if (auto c = weak.lock()) c->Stop();
    }
}

}  // namespace ql::engine
