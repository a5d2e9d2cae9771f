#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/vfx/VFXSource.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"

namespace ql {

// Keeps ready-made particle effects: one pool of copies per source,
// prepared when the module loads. A caller gets a copy that is not playing,
// or, when all play, a new copy (sources that may expand) or the oldest in
// rotation stopped and cleared. Copies stay owned by their pool: callers
// place, tint (through DefaultColorMatProp) and play them, never destroy
// them.
//
// Lifetime: unloaded (no root, no pools) until LoadAsync, loaded until
// Unload, which destroys every copy and the root. Main thread only.
class VFXManager final : public Module<VFXManager>, public IModule {
public:
    class ParticlePool {
    public:
        ParticlePool(std::shared_ptr<VFXSource> source, engine::GameObject* root);

        // The next copy in rotation that is not playing; see the class note
        // for a pool whose copies all play. Activates it.
        std::shared_ptr<engine::ParticleSystem> Get();

        const std::vector<std::shared_ptr<engine::ParticleSystem>>& Particles() const noexcept {
            return _particles;
        }
        int Index() const noexcept { return _index; }
        void DestroyAll();

    private:
        std::shared_ptr<engine::ParticleSystem> MakeCopy() const;

        std::shared_ptr<VFXSource> _source;
        engine::GameObject* _root;
        std::vector<std::shared_ptr<engine::ParticleSystem>> _particles;
        int _index = 0;
    };

    // The shader property the effects are tinted through ("_BaseColor").
    static int DefaultColorMatProp();

    void SetSources(std::vector<std::shared_ptr<VFXSource>> sources) { _vfxSources = std::move(sources); }

    std::shared_ptr<engine::ParticleSystem> GetParticleSystem(const VFXSource& source) {
        return GetParticleSystem(source.Id());
    }
    // Null, and nothing changes, when no source of that name was pooled.
    std::shared_ptr<engine::ParticleSystem> GetParticleSystem(const std::string& id);

    ParticlePool* FindPool(const std::string& id);
    const std::shared_ptr<engine::GameObject>& Root() const noexcept { return _vfxRoot; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> context) override;
    void Unload() override;

    std::vector<std::shared_ptr<VFXSource>> _vfxSources;
    std::shared_ptr<engine::GameObject> _vfxRoot;
    std::map<std::string, std::unique_ptr<ParticlePool>> _vfxPools;
};

}  // namespace ql
