/*
 * Renders both blur features together and counts heap allocations per frame. After two warm-up
 * frames the count must stay at zero for ten more, and the command log must not grow. A change of
 * camera size at the end then has to produce allocations, which shows that the zero was not due to
 * a dead counter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/render/DropShadowFeature.h"
#include "app/render/KawaseBlur.h"
#include "app/render/UIBlurFeature.h"
#include "engine/Engine.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "tests/support/AllocationCounter.h"

namespace ql {
namespace {

using namespace engine;

// Fills the texture with a repeating pattern instead of a flat colour. The remainder is taken
// before the division, so red runs through 0, 1/6 and so on up to 1 every seven pixels.
std::shared_ptr<RenderTexture> Camera(int w, int h) {
    auto t = RenderTexture::Create({w, h, 1, 0, RenderTextureFormat::ARGB32}, "camera");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, Color(x % 7 / 6.0f, y % 5 / 4.0f, 0.5f, 1));
    return t;
}

TEST(RenderAllocation, SteadyBlurFramesAllocateNothingAndLogOneFrame) {
    Engine engine;
    auto blur = std::make_shared<UIBlurFeature>();
    blur->settings().Passes = 4;
    blur->settings().MaterialPass = KawaseBlur::CreateMaterial();
    blur->settings().RenderTexture = RenderTexture::Create({24, 16}, "output");
    blur->Create();
    auto shadow = std::make_shared<DropShadowFeature>();
    shadow->settings().Passes = 3;
    shadow->settings().DownSample = 2;
    shadow->settings().BlurMaterial = KawaseBlur::CreateMaterial();
    shadow->Create();
    // Built once outside the measured frame. A braced list in the call would allocate a new vector
    // each time and spoil the count.
    const std::vector<std::shared_ptr<ScriptableRendererFeature>> features{blur, shadow};

    ScriptableRenderer renderer;
    renderer.cameraColorTargetHandle = RTHandle(Camera(240, 160));
    CameraData camera;
    camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    ScriptableRenderContext context;
    // Captures by reference, so a later change to the camera or its target applies to the next
    // call. The engine step happens before the first reading and is left out of the count.
    const auto frame = [&] {
        engine.Step();
        const std::int64_t before = test::AllocationCount();
        renderer.RenderCamera(context, camera, features);
        return test::AllocationCount() - before;
    };

    // The first frames make the working textures, the pools' buffers and the
    // log's storage.
    frame();
    frame();
    const std::size_t logged = context.ExecutedCommands().size();
    std::int64_t made = 0;
    for (int i = 0; i < 10; ++i)
        made += frame();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(context.ExecutedCommands().size(), logged) << "the log holds the latest frame only";
    // Each command buffer taken from the pool has been returned, or steady frames would need new
    // ones.
    EXPECT_EQ(CommandBufferPool::Outstanding(), 0);

    // The counter does see allocations: a new camera size makes new textures.
    renderer.cameraColorTargetHandle = RTHandle(Camera(120, 80));
    // The descriptor is a separate copy of the target's size and format, so it has to be renewed
    // together with the handle.
    camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    EXPECT_GT(frame(), 0);
    blur->Dispose();
    shadow->Dispose();
}

}  // namespace
}  // namespace ql
