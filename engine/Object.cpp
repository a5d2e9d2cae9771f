/*
 * Hands out instance ids and carries out destruction. Destroy flags an object and queues it in the
 * engine state, or goes straight to DestroyImmediate when there is no such state. DestroyImmediate
 * runs OnTeardown and then marks the object dead, and the lifetime flags make repeated calls
 * return early.
 */
#include "engine/Object.h"

#include <atomic>

#include "engine/Debug.h"
#include "engine/EngineState.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace ql::engine {

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object() : _instanceId(g_nextInstanceId.fetch_add(1)) {}
Object::Object(std::string name) : _name(std::move(name)), _instanceId(g_nextInstanceId.fetch_add(1)) {}
Object::~Object() = default;

namespace {

// A transform goes only with its scene object.
bool IsLoneTransform(Object* obj) {
    auto* transform = dynamic_cast<Transform*>(obj);
    if (!transform) return false;
    GameObject* go = transform->gameObject();
    return go != nullptr && Object::IsAlive(go);
}

}  // namespace

void Object::Destroy(Object* obj) {
    if (!IsAlive(obj) || obj->_destroying || obj->_destroyQueued) return;
    detail::EngineState* state = detail::CurrentState();
    if (!state) {
        DestroyImmediate(obj);
        return;
    }
    if (IsLoneTransform(obj)) {
        Debug::LogError("Destroying the transform component is not permitted; destroy the game object instead.");
        return;
    }
    obj->_destroyQueued = true;
    state->destroyQueue.push_back(obj->shared_from_this());
}

void Object::DestroyImmediate(Object* obj) {
    // _destroyQueued is not tested, so an object that is already queued can still be destroyed
    // here.
    if (!IsAlive(obj) || obj->_destroying) return;
    if (auto* transform = dynamic_cast<Transform*>(obj)) {
        GameObject* go = transform->gameObject();
        // A transform passes this check once its scene object is itself being destroyed, or is
        // dead or missing.
        if (go && IsAlive(go) && !go->_destroying) {
            Debug::LogError("Destroying the transform component is not permitted; destroy the game object instead.");
            return;
        }
    }
    // Teardown may release the owner's last reference to this object.
    const std::shared_ptr<Object> keep = obj->weak_from_this().lock();
    // Set before OnTeardown, so a nested destroy call for the same object returns at its first
    // check instead of running the teardown again.
    obj->_destroying = true;
    obj->OnTeardown();
    obj->_alive = false;
}

void Object::DontDestroyOnLoad(Object* obj) {
    if (!IsAlive(obj)) return;
    if (Object* target = obj->DontDestroyOnLoadTarget()) {
        target->_dontDestroyOnLoad = true;
    } else {
        Debug::LogWarning("DontDestroyOnLoad only works for scene objects and their components.");
    }
}

}  // namespace ql::engine
