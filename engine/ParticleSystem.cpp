/*
 * Applies play, stop and clear to one particle system or to a whole transform subtree, and copies
 * a scene object tree with its systems. The three operations each pass a small action to ForEach,
 * which runs it on this system alone or lets Visit carry it down the tree. Instantiate goes
 * through CopyObject, which calls itself for each child.
 */
#include "engine/ParticleSystem.h"

#include <functional>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace ql::engine {

namespace {

// Parents come before their children. An object without a particle system is passed over but its
// children are still visited; a node without a game object ends its branch.
void Visit(Transform* node, const std::function<void(ParticleSystem&)>& action) {
    if (!node || !node->gameObject())
        return;
    if (auto system = node->gameObject()->GetComponent<ParticleSystem>())
        action(*system);
    for (std::size_t i = 0; i < node->ChildCount(); ++i)
        Visit(node->GetChild(i), action);
}

std::shared_ptr<GameObject> CopyObject(const GameObject& original, Transform* parent) {
    auto copy = GameObject::Create(original.Name());
    if (parent)
        copy->transform()->SetParent(parent, false);
    // The playing flag and the particle count are not carried over, so the clone keeps their
    // defaults.
    if (auto system = original.GetComponent<ParticleSystem>()) {
        auto clone = copy->AddComponent<ParticleSystem>();
        clone->Emission = system->Emission;
        clone->startColor = system->startColor;
    }
    Transform* from = original.transform();
    for (std::size_t i = 0; i < from->ChildCount(); ++i)
        if (GameObject* child = from->GetChild(i)->gameObject())
            CopyObject(*child, copy->transform());
    return copy;
}

}  // namespace

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    Visit(transform(), action);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        // Only a stopped system gets a burst: from zero with Emission 10, Play twice gives 10
        // particles, while Play, Stop with StopEmitting, Play gives 20.
        if (!s._playing)
            s._particles += s.Emission;
        s._playing = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& s) {
        s._playing = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear)
            s._particles = 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) { s._particles = 0; });
}

std::shared_ptr<ParticleSystem> ParticleSystem::Instantiate(const ParticleSystem& original,
                                                            Transform* parent) {
    GameObject* source = original.gameObject();
    if (!source)
        return nullptr;
    return CopyObject(*source, parent)->GetComponent<ParticleSystem>();
}

}  // namespace ql::engine
