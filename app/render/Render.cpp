/*
 * Implements two render features that blur a game camera's image, with the helpers and the blur
 * step. In each feature Create builds the pass, AddRenderPasses queues it, OnCameraSetup sizes two
 * working textures and Execute records the draws. Blur results alternate between those textures,
 * so that a draw does not read the texture it writes. The blur step gets its input through the
 * shader globals "_offset" and "_BlitTexture", so these must be set before the draw that reads
 * them.
 */
#include <utility>

#include "app/render/DropShadowFeature.h"
#include "app/render/KawaseBlur.h"
#include "app/render/UIBlurFeature.h"
#include "engine/Shader.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ShaderGlobals.h"

namespace ql {

using namespace engine;

namespace {

bool IsGameCamera(const RenderingData& data) {
    return data.cameraData.cameraType == CameraType::Game;
}

// The camera image's description for a working texture: one sample, no
// depth, divided by the down-sampling factor. A factor below 1 counts as 1
// and a side never falls below one pixel.
RenderTextureDescriptor WorkingDescriptor(const RenderingData& data, int downSample, bool eightBit) {
    RenderTextureDescriptor desc = data.cameraData.cameraTargetDescriptor;
    desc.msaaSamples = 1;
    desc.depthBufferBits = 0;
    const int factor = downSample < 1 ? 1 : downSample;
    // Integer division drops the fraction: 1170 x 2532 with factor 10 gives 117 x 253. A 5-pixel
    // side would give 0 and is raised to 1.
    desc.width = std::max(1, desc.width / factor);
    desc.height = std::max(1, desc.height / factor);
    // The UI blur asks for this format; the drop shadow pass keeps the camera's own, as its result
    // goes back into the camera image.
    if (eightBit)
        desc.colorFormat = RenderTextureFormat::ARGB32;
    return desc;
}

int OffsetPropertyId() {
    static const int id = Shader::PropertyToID("_offset");
    return id;
}

int BlitTexturePropertyId() {
    static const int id = Shader::PropertyToID("_BlitTexture");
    return id;
}

}  // namespace

namespace {

void KawaseStep(const ShaderGlobals& globals, RenderTexture& destination) {
    const RenderTexture* source = globals.GetTexture(BlitTexturePropertyId());
    // With no source bound, the destination is left as it was.
    if (!source)
        return;
    const float offset = globals.GetFloat(OffsetPropertyId());
    // Serves both axes: offset 1.5 samples at (-1.5, -1.5), (1.5, -1.5), (-1.5, 1.5) and (1.5,
    // 1.5).
    const float diagonal[] = {-offset, offset};
    DrawSampleGrid(*source, destination, diagonal, diagonal);
}

}  // namespace

std::shared_ptr<BlitMaterial> KawaseBlur::CreateMaterial() {
    return BlitMaterial::Create("KawaseBlur", {KawaseStep});
}

int UIBlurFeature::CustomRenderPass::OffsetId() {
    return OffsetPropertyId();
}

// _settings is declared before _target, so it is already set when _target's initialiser reads it.
// The output texture is wrapped only here: one put into the settings later is not used until
// Dispose and Create have built a new pass.
UIBlurFeature::CustomRenderPass::CustomRenderPass(std::shared_ptr<Settings> settings)
    : _settings(std::move(settings)), _target(RTHandles::Alloc(_settings->RenderTexture)) {}

void UIBlurFeature::CustomRenderPass::OnCameraSetup(CommandBuffer&, const RenderingData& renderingData) {
    const RenderTextureDescriptor desc = WorkingDescriptor(renderingData, _settings->DownSample, true);
    RTHandles::ReAllocateIfNeeded(_tmpRT1, desc, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 0,
                                  "_tmpBlur1");
    RTHandles::ReAllocateIfNeeded(_tmpRT2, desc, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 0,
                                  "_tmpBlur2");
}

void UIBlurFeature::CustomRenderPass::Execute(ScriptableRenderContext& context,
                                              const RenderingData& renderingData) {
    const RTHandle source =
        renderingData.renderer ? renderingData.renderer->cameraColorTargetHandle : RTHandle();
    if (!source || !source.rt() || !_target)
        return;
    auto cmd = CommandBufferPool::Get("UIBlur");
    const auto& first = _settings->MaterialPass0 ? _settings->MaterialPass0 : _settings->MaterialPass;
    cmd->SetGlobalFloat(OffsetId(), 1.5f);
    cmd->Blit(source, _tmpRT1, first);
    // Passes = 4 runs this for i = 1 and 2, at offsets 1.5 and 2.5, and the last copy uses 3.5.
    // With Passes = 2 it does not run, and the first copy feeds the last directly.
    for (int i = 1; i < _settings->Passes - 1; ++i) {
        cmd->SetGlobalFloat(OffsetId(), i + 0.5f);
        cmd->Blit(_tmpRT1, _tmpRT2, _settings->MaterialPass);
        // Keeps the newest result in _tmpRT1, where the next copy reads it. The members themselves
        // trade places, which works because both textures share one description.
        std::swap(_tmpRT1, _tmpRT2);
    }
    cmd->SetGlobalFloat(OffsetId(), _settings->Passes - 0.5f);
    cmd->Blit(_tmpRT1, _target, _settings->MaterialPass);
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    CommandBufferPool::Release(cmd);
}

void UIBlurFeature::CustomRenderPass::Dispose() {
    _tmpRT1.Release();
    _tmpRT2.Release();
}

void UIBlurFeature::Create() {
    // A repeated Create keeps the pass and its textures and only refreshes the event.
    if (!_pass)
        _pass = std::make_unique<CustomRenderPass>(_settings);
    _pass->renderPassEvent = _settings->RenderPassEvent;
}

void UIBlurFeature::AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) {
    if (_pass && IsGameCamera(renderingData))
        renderer.EnqueuePass(_pass.get());
}

void UIBlurFeature::Dispose(bool disposing) {
    ScriptableRendererFeature::Dispose(disposing);
    // The pass must still exist to release its textures, so it is dropped last; a later Create
    // builds a new one.
    if (_pass)
        _pass->Dispose();
    _pass.reset();
}

void DropShadowFeature::RenderPass::OnCameraSetup(CommandBuffer&, const RenderingData& renderingData) {
    // Uses the handle from SetTarget, so SetupRenderPasses has to run first for this camera.
    ConfigureTarget(_target);
    const RenderTextureDescriptor desc = WorkingDescriptor(renderingData, _settings->DownSample, false);
    RTHandles::ReAllocateIfNeeded(_tmpRT1, desc, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 0,
                                  "_tmpBlur1");
    RTHandles::ReAllocateIfNeeded(_tmpRT2, desc, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 0,
                                  "_tmpBlur2");
}

void DropShadowFeature::RenderPass::Execute(ScriptableRenderContext& context, const RenderingData&) {
    if (!_target || !_target.rt())
        return;
    auto cmd = CommandBufferPool::Get("DropShadow");
    cmd->Blit(_target, _tmpRT1);
    // Only these local handles are swapped, so the members keep their textures.
    RTHandle source = _tmpRT1, destination = _tmpRT2;
    const Settings& s = *_settings;
    // The defaults draw once at 0.5 and finish at 0.5 + 1 x 2 = 2.5; Passes = 3 draws at 0.5 and
    // 1.5, then 3.5. With Passes = 1 only the final draw blurs.
    for (int i = 0; i <= s.Passes - 2; ++i) {
        cmd->SetGlobalFloat(OffsetPropertyId(), s.Offset + s.OffsetStep * i);
        cmd->SetGlobalTexture(BlitTexturePropertyId(), source);
        cmd->SetRenderTarget(destination);
        cmd->DrawFullScreen(s.BlurMaterial, 0);
        std::swap(source, destination);
    }
    cmd->SetGlobalFloat(OffsetPropertyId(), s.Offset + s.OffsetStep * s.Passes);
    cmd->SetGlobalTexture(BlitTexturePropertyId(), source);
    cmd->SetRenderTarget(_target);
    cmd->DrawFullScreen(s.BlurMaterial, 0);
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    CommandBufferPool::Release(cmd);
}

void DropShadowFeature::RenderPass::Dispose() {
    _tmpRT1.Release();
    _tmpRT2.Release();
}

void DropShadowFeature::Create() {
    if (!_pass)
        _pass = std::make_unique<RenderPass>(_settings);
    _pass->renderPassEvent = _settings->RenderPassEvent;
}

void DropShadowFeature::AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) {
    if (_pass && IsGameCamera(renderingData))
        renderer.EnqueuePass(_pass.get());
}

void DropShadowFeature::SetupRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) {
    if (!_pass || !IsGameCamera(renderingData))
        return;
    _pass->ConfigureInput(ScriptableRenderPassInput::Color);
    // Taken anew at each set-up, as the colour target belongs to the renderer passed in.
    _pass->SetTarget(renderer.cameraColorTargetHandle);
}

void DropShadowFeature::Dispose(bool disposing) {
    ScriptableRendererFeature::Dispose(disposing);
    if (_pass)
        _pass->Dispose();
    _pass.reset();
}

}  // namespace ql
