#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Shader.h"
#include "engine/rendering/CommandBuffer.h"
#include "engine/rendering/RTHandle.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderContext.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

namespace ql::engine {
namespace {

TEST(ScriptableRenderContextTest, LogsTheLatestFrameOnlyAndLetsGoOfItsTextures) {
    Engine engine;
    engine.Step();
    ScriptableRenderContext context;
    const int offset = Shader::PropertyToID("_offset");
    auto earlier = RenderTexture::Create({4, 4}, "earlier");
    const std::weak_ptr<RenderTexture> watch = earlier;

    CommandBuffer first;
    first.SetRenderTarget(RTHandle(std::move(earlier)));
    first.SetGlobalFloat(offset, 1.5f);
    context.ExecuteCommandBuffer(first);
    first.Clear();
    context.ExecuteCommandBuffer(first);  // an empty buffer adds nothing
    CommandBuffer second;
    second.SetGlobalFloat(offset, 2.5f);
    context.ExecuteCommandBuffer(second);
    ASSERT_EQ(context.ExecutedCommands().size(), 3u) << "every buffer of one frame is kept";
    EXPECT_FALSE(watch.expired());

    engine.Step();
    auto later = RTHandle(RenderTexture::Create({4, 4}, "later"));
    CommandBuffer third;
    third.SetRenderTarget(later);
    context.ExecuteCommandBuffer(third);
    ASSERT_EQ(context.ExecutedCommands().size(), 1u);
    EXPECT_EQ(context.ExecutedCommands()[0].destination, later);
    EXPECT_TRUE(watch.expired()) << "the earlier frame's commands still hold its target";
    EXPECT_FLOAT_EQ(context.Globals().GetFloat(offset), 2.5f) << "the globals outlive the log";

    engine.Step();
    context.ExecuteCommandBuffer(CommandBuffer());
    EXPECT_TRUE(context.ExecutedCommands().empty()) << "a frame that ran nothing logs nothing";
}

// A pass that notes its name when it runs.
class NamedPass final : public ScriptableRenderPass {
public:
    NamedPass(std::string name, RenderPassEvent event, std::vector<std::string>& log)
        : _name(std::move(name)), _log(log) {
        renderPassEvent = event;
    }
    void Execute(ScriptableRenderContext&, const RenderingData&) override { _log.push_back(_name); }

private:
    std::string _name;
    std::vector<std::string>& _log;
};

// A feature that enqueues the passes it holds, in their order.
class PassesFeature final : public ScriptableRendererFeature {
public:
    std::vector<NamedPass*> passes;
    void Create() override {}
    void AddRenderPasses(ScriptableRenderer& renderer, const RenderingData&) override {
        for (NamedPass* pass : passes)
            renderer.EnqueuePass(pass);
    }
};

TEST(ScriptableRendererTest, RunsPassesByEventAndEqualEventsInTheOrderEnqueued) {
    std::vector<std::string> log;
    using E = RenderPassEvent;
    NamedPass a("a", E::AfterRendering, log), b("b", E::BeforeRendering, log),
        c("c", E::AfterRenderingTransparents, log), d("d", E::BeforeRendering, log), e("e", E::AfterRendering, log),
        f("f", E::AfterRenderingOpaques, log), g("g", E::BeforeRendering, log);
    auto first = std::make_shared<PassesFeature>(), second = std::make_shared<PassesFeature>();
    first->passes = {&a, &b, &c, &d};
    second->passes = {&e, &f, &g};
    ScriptableRenderer renderer;
    ScriptableRenderContext context;
    renderer.RenderCamera(context, CameraData{}, {first, second});
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "g", "f", "c", "a", "e"}));

    log.clear();
    second->SetActive(false);
    renderer.RenderCamera(context, CameraData{}, {first, second});
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "c", "a"})) << "each frame sorts its own passes";
}

}  // namespace
}  // namespace ql::engine
