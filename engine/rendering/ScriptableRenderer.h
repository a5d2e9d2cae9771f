#pragma once

#include <memory>
#include <vector>

#include "engine/rendering/RTHandle.h"
#include "engine/rendering/ScriptableRenderPass.h"

namespace ql::engine {

class ScriptableRendererFeature;

// The renderer of one camera: its colour target and the passes enqueued for
// the latest frame (kept until the next one, for inspection). RenderCamera asks every active feature for its
// passes, lets them set up, and runs the passes in order of their event (stable among equal events) against
// the context. Main thread.
class ScriptableRenderer {
public:
    RTHandle cameraColorTargetHandle;

    void EnqueuePass(ScriptableRenderPass* pass) { _passes.push_back(pass); }
    const std::vector<ScriptableRenderPass*>& EnqueuedPasses() const noexcept { return _passes; }

    void RenderCamera(ScriptableRenderContext& context, CameraData camera,
                      const std::vector<std::shared_ptr<ScriptableRendererFeature>>& features);

private:
    std::vector<ScriptableRenderPass*> _passes;
};

}  // namespace ql::engine
