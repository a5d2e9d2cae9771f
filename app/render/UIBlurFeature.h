#pragma once

#include <memory>

#include "engine/rendering/BlitMaterial.h"
#include "engine/rendering/RTHandle.h"
#include "engine/rendering/ScriptableRenderPass.h"
#include "engine/rendering/ScriptableRendererFeature.h"

namespace ql {

// Blurs what a game camera drew into the output texture the UI shows behind
// its blurred panels: a down-sampled copy, then Passes copies in all, each
// through a blur material that reads the global "_offset" set just before
// it (1.5, 1.5, 2.5, ..., Passes - 0.5). The UI blur manager switches the
// feature on while a blurred panel has a size.
//
// Lifetime: the pass lives from the first Create to Dispose; its two working
// textures from the first camera set-up to Dispose, made again only when
// the camera image's size or format changes. Main thread, as the pipeline.
class UIBlurFeature final : public engine::ScriptableRendererFeature {
public:
    struct Settings {
        engine::RenderPassEvent RenderPassEvent = engine::RenderPassEvent::AfterRenderingTransparents;
        std::shared_ptr<engine::RenderTexture> RenderTexture;
        std::shared_ptr<engine::BlitMaterial> MaterialPass0;
        std::shared_ptr<engine::BlitMaterial> MaterialPass;
        int Passes = 2;
        int DownSample = 10;
    };

    class CustomRenderPass final : public engine::ScriptableRenderPass {
    public:
        explicit CustomRenderPass(std::shared_ptr<Settings> settings);

        void OnCameraSetup(engine::CommandBuffer& cmd, const engine::RenderingData& renderingData) override;
        void Execute(engine::ScriptableRenderContext& context,
                     const engine::RenderingData& renderingData) override;
        void Dispose();

        const engine::RTHandle& TmpRT1() const noexcept { return _tmpRT1; }
        const engine::RTHandle& TmpRT2() const noexcept { return _tmpRT2; }

        static int OffsetId();

    private:
        std::shared_ptr<Settings> _settings;
        engine::RTHandle _target;
        engine::RTHandle _tmpRT1;
        engine::RTHandle _tmpRT2;
    };

    UIBlurFeature() : _settings(std::make_shared<Settings>()) {}

    Settings& settings() noexcept { return *_settings; }
    CustomRenderPass* pass() const noexcept { return _pass.get(); }

    using engine::ScriptableRendererFeature::Dispose;
    void Create() override;
    void AddRenderPasses(engine::ScriptableRenderer& renderer,
                         const engine::RenderingData& renderingData) override;

protected:
    void Dispose(bool disposing) override;

private:
    std::shared_ptr<Settings> _settings;
    std::unique_ptr<CustomRenderPass> _pass;
};

}  // namespace ql
