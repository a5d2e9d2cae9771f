/*
 * Base for one unit of rendering work: a derived pass must implement Execute, may override
 * OnCameraSetup, and carries the event that orders it among other passes along with the target and
 * input it configured.
 */
#pragma once

#include "engine/rendering/CommandBuffer.h"
#include "engine/rendering/RenderPipelineTypes.h"
#include "engine/rendering/ScriptableRenderContext.h"

namespace ql::engine {

// A pass of the render pipeline: set up for each camera, then executed.
class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;

    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingOpaques;

    // Does nothing by default, so a pass without per-camera work need not override it.
    virtual void OnCameraSetup(CommandBuffer& cmd, const RenderingData& renderingData) {
        (void)cmd;
        (void)renderingData;
    }
    virtual void Execute(ScriptableRenderContext& context, const RenderingData& renderingData) = 0;

    void ConfigureTarget(const RTHandle& target) { _configuredTarget = target; }
    void ConfigureInput(ScriptableRenderPassInput input) { _input = input; }
    const RTHandle& ConfiguredTarget() const noexcept { return _configuredTarget; }
    ScriptableRenderPassInput Input() const noexcept { return _input; }

private:
    RTHandle _configuredTarget;
    ScriptableRenderPassInput _input = ScriptableRenderPassInput::None;
};

}  // namespace ql::engine
