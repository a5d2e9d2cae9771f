#pragma once

#include <memory>

#include "engine/rendering/BlitMaterial.h"
#include "engine/rendering/RTHandle.h"
#include "engine/rendering/ScriptableRenderPass.h"
#include "engine/rendering/ScriptableRendererFeature.h"

namespace ql {

// Blurs what a game camera drew so far and writes it back to the camera's
// colour target: a copy of the camera image, Passes - 1 blur draws
// alternating between two working textures with "_offset" = Offset +
// OffsetStep x i, then a last draw into the camera target with Offset +
// OffsetStep x Passes. Each draw reads its source from the global
// "_BlitTexture".
//
// Lifetime: as UIBlurFeature; the working textures are released on
// Dispose. Main thread, as the pipeline.
class DropShadowFeature final : public engine::ScriptableRendererFeature {
public:
    struct Settings {
        engine::RenderPassEvent RenderPassEvent = engine::RenderPassEvent::AfterRenderingTransparents;
        std::shared_ptr<engine::BlitMaterial> BlurMaterial;
        int Passes = 2;
        int DownSample = 1;
        float Offset = 0.5f;
        float OffsetStep = 1.0f;
    };

    class RenderPass final : public engine::ScriptableRenderPass {
    public:
        explicit RenderPass(std::shared_ptr<Settings> settings) : _settings(std::move(settings)) {}

        void SetTarget(const engine::RTHandle& target) { _target = target; }
        void OnCameraSetup(engine::CommandBuffer& cmd, const engine::RenderingData& renderingData) override;
        void Execute(engine::ScriptableRenderContext& context,
                     const engine::RenderingData& renderingData) override;
        void Dispose();

        const engine::RTHandle& TmpRT1() const noexcept { return _tmpRT1; }
        const engine::RTHandle& TmpRT2() const noexcept { return _tmpRT2; }

    private:
        std::shared_ptr<Settings> _settings;
        engine::RTHandle _target;
        engine::RTHandle _tmpRT1;
        engine::RTHandle _tmpRT2;
    };

    DropShadowFeature() : _settings(std::make_shared<Settings>()) {}

    Settings& settings() noexcept { return *_settings; }
    RenderPass* pass() const noexcept { return _pass.get(); }

    using engine::ScriptableRendererFeature::Dispose;
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer,
                         const engine::RenderingData& renderingData) override;
    void SetupRenderPasses(engine::ScriptableRenderer& renderer,
                           const engine::RenderingData& renderingData) override;

protected:
    void Dispose(bool disposing) override;

private:
    std::shared_ptr<Settings> _settings;
    std::unique_ptr<RenderPass> _pass;
};

}  // namespace ql
