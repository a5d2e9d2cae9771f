#pragma once

#include "engine/rendering/RenderPipelineTypes.h"

namespace ql::engine {

class ScriptableRenderer;

// A feature plugged into the render pipeline. The pipeline calls Create
// when the feature is made or its settings change, AddRenderPasses and
// SetupRenderPasses for every camera while the feature is active, and
// Dispose once at the end. Main thread.
class ScriptableRendererFeature {
public:
    virtual ~ScriptableRendererFeature() = default;

    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) = 0;
    virtual void SetupRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) {
        (void)renderer;
        (void)renderingData;
    }
    void Dispose() { Dispose(true); }

    bool isActive() const noexcept { return _active; }
    void SetActive(bool active) noexcept { _active = active; }

protected:
    virtual void Dispose(bool disposing) { (void)disposing; }

private:
    bool _active = true;
};

}  // namespace ql::engine
