#pragma once

#include <memory>
#include <string>

#include "engine/ParticleSystem.h"
#include "engine/ScriptableObject.h"

namespace ql {

// A content asset describing one kind of pooled effect: the particle-system
// template to copy, how many copies to prepare and whether more may be
// made. Its name is the key of its pool. Fields are set by the content
// loader; main thread.
class VFXSource final : public engine::ScriptableObject {
public:
    const std::shared_ptr<engine::ParticleSystem>& ParticleSystem() const noexcept { return _particleSystem; }
    int DefaultPoolSize() const noexcept { return _defaultPoolSize; }
    bool CanExpandPool() const noexcept { return _canExpandPool; }
    std::string Id() const { return Name(); }

    void SetContent(std::shared_ptr<engine::ParticleSystem> particleSystem, int defaultPoolSize,
                    bool canExpandPool) {
        _particleSystem = std::move(particleSystem);
        _defaultPoolSize = defaultPoolSize;
        _canExpandPool = canExpandPool;
    }

private:
    std::shared_ptr<engine::ParticleSystem> _particleSystem;
    int _defaultPoolSize = 1;
    bool _canExpandPool = false;
};

}  // namespace ql
