#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/Shader.h"
#include "engine/rendering/CommandBuffer.h"
#include "engine/rendering/RTHandle.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderContext.h"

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

}  // namespace
}  // namespace ql::engine
