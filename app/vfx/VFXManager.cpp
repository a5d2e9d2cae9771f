/*
 * Keeps a pool of ready-made particle systems for each effect source and lends them out by id.
 * LoadAsync creates a root object that survives scene changes and fills the pools under it;
 * GetParticleSystem then finds a pool and takes a copy from it, and Unload destroys the copies and
 * the root. Nothing is handed back explicitly: a copy is free again once it no longer plays.
 */
#include "app/vfx/VFXManager.h"

#include "base/Exceptions.h"
#include "base/Task.h"
#include "engine/Object.h"
#include "engine/Shader.h"
#include "engine/Transform.h"

namespace ql {

using engine::ParticleSystem;

int VFXManager::DefaultColorMatProp() {
    static const int id = engine::Shader::PropertyToID("_BaseColor");
    return id;
}

VFXManager::ParticlePool::ParticlePool(std::shared_ptr<VFXSource> source, engine::GameObject* root)
    : _source(std::move(source)), _root(root) {
    for (int i = 0; i < _source->DefaultPoolSize(); ++i) {
        auto copy = MakeCopy();
        // Copies wait inactive until Get activates them.
        copy->gameObject()->SetActive(false);
        _particles.push_back(std::move(copy));
    }
}

std::shared_ptr<ParticleSystem> VFXManager::ParticlePool::MakeCopy() const {
    if (!_source->ParticleSystem())
        throw base::InvalidOperationException("VFX source '" + _source->Id() + "' has no particle system");
    return ParticleSystem::Instantiate(*_source->ParticleSystem(), _root ? _root->transform() : nullptr);
}

std::shared_ptr<ParticleSystem> VFXManager::ParticlePool::Get() {
    const int n = static_cast<int>(_particles.size());
    if (n == 0)
        throw base::InvalidOperationException("VFX pool '" + _source->Id() + "' has no copies");
    // Starts one past the previous position so that use rotates through the copies. With three
    // copies, position 0 and copy 1 playing, Get returns copy 2.
    _index = (_index + 1) % n;
    const int start = _index;
    std::shared_ptr<ParticleSystem> candidate = _particles[static_cast<std::size_t>(_index)];
    while (candidate->isPlaying()) {
        _index = (_index + 1) % n;
        // A full round found every copy playing. The break comes before candidate is updated, so
        // it still holds the last copy examined, the one just before start.
        if (_index == start)
            break;
        candidate = _particles[static_cast<std::size_t>(_index)];
    }
    if (candidate->isPlaying()) {
        if (_source->CanExpandPool()) {
            candidate = MakeCopy();
            // Inserting at the current position moves the copy that was there one place on, so the
            // next Get begins with that older copy and reaches the new one last.
            _particles.insert(_particles.begin() + _index, candidate);
        } else {
            // A pool that may not grow reuses a playing copy, which is stopped and emptied before
            // it changes hands.
            candidate->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
        }
    }
    candidate->gameObject()->SetActive(true);
    return candidate;
}

void VFXManager::ParticlePool::DestroyAll() {
    for (const auto& particle : _particles)
        if (engine::GameObject* go = particle->gameObject())
            engine::Object::Destroy(go);
    _particles.clear();
}

base::Task<> VFXManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _vfxRoot = engine::GameObject::Create("VFXManager");
    engine::Object::DontDestroyOnLoad(_vfxRoot);
    for (const auto& source : _vfxSources) {
        const std::string id = source->Id();
        // Ids must be unique among the sources; checking first avoids building a pool that emplace
        // would then discard.
        if (_vfxPools.contains(id))
            throw base::ArgumentException("An item with the same key has already been added. Key: " + id);
        _vfxPools.emplace(id, std::make_unique<ParticlePool>(source, _vfxRoot.get()));
    }
    return base::Task<>::CompletedTask();
}

void VFXManager::Unload() {
    // The pools go first, because each holds a plain pointer to the root and their copies were
    // created under it.
    for (auto& [id, pool] : _vfxPools)
        pool->DestroyAll();
    _vfxPools.clear();
    if (_vfxRoot && _vfxRoot->IsAlive())
        engine::Object::Destroy(_vfxRoot);
    _vfxRoot.reset();
}

std::shared_ptr<ParticleSystem> VFXManager::GetParticleSystem(const std::string& id) {
    ParticlePool* pool = FindPool(id);
    // An unknown id gives nullptr, while a known source whose pool is empty makes Get throw.
    return pool ? pool->Get() : nullptr;
}

VFXManager::ParticlePool* VFXManager::FindPool(const std::string& id) {
    auto it = _vfxPools.find(id);
    return it == _vfxPools.end() ? nullptr : it->second.get();
}

}  // namespace ql
