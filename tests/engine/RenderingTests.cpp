#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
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

using Format = RenderTextureFormat;

std::vector<std::uint8_t> AsVector(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(RenderTextureTest, EachFormatKeepsItsOwnTexelLayout) {
    struct Case {
        Format format;
        int channels;
        bool floating;
        std::size_t phoneSizedBytes;  // 1170 x 2532
    };
    const Case cases[] = {
        {Format::ARGB32, 4, false, 11'849'760}, {Format::BGRA32, 4, false, 11'849'760},
        {Format::Default, 4, false, 11'849'760}, {Format::RG16, 2, false, 5'924'880},
        {Format::R8, 1, false, 2'962'440},       {Format::ARGBHalf, 4, true, 47'399'040},
        {Format::ARGBFloat, 4, true, 47'399'040}, {Format::RGHalf, 2, true, 23'699'520},
        {Format::RGFloat, 2, true, 23'699'520},  {Format::RHalf, 1, true, 11'849'760},
        {Format::RFloat, 1, true, 11'849'760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        RenderTexture t({1170, 2532, 1, 0, c.format}, "t");
        EXPECT_EQ(t.layout().channels, c.channels);
        EXPECT_EQ(t.layout().floating, c.floating);
        EXPECT_EQ(t.StorageBytes(), c.phoneSizedBytes);
        EXPECT_EQ(t.Bytes().size(), c.floating ? 0u : c.phoneSizedBytes);
        EXPECT_EQ(t.Floats().size() * sizeof(float), c.floating ? c.phoneSizedBytes : 0u);
        EXPECT_EQ(t.GetPixel(5, 5), Color(0, 0, 0, c.channels == 4 ? 0 : 1))
            << "new textures are zero; formats without alpha read it as 1";
        t.Release();
        EXPECT_EQ(t.StorageBytes(), 0u);
        EXPECT_FALSE(t.IsCreated());
    }
    EXPECT_THROW(RenderTexture({4, 4, 1, 0, static_cast<Format>(3)}, "shadow map"), base::ArgumentException);
    EXPECT_THROW(RenderTexture({0, 4}, "empty"), base::ArgumentOutOfRangeException);
}

TEST(RenderTextureTest, ColoursCrossIntoEachLayout) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Format format;
        Color written;
        std::vector<std::uint8_t> bytes;  // as stored, for 8-bit formats
        Color read;
    };
    const Case cases[] = {
        // Clamped to 0..1 and rounded to the nearest step: 0.5 x 255 = 127.5
        // goes up, 0.2 x 255 = 51, 0.75 x 255 = 191.25 goes down, and so does
        // 0.001 x 255; NaN stores 0.
        {Format::ARGB32, Color(0.5f, 0.2f, 1.5f, -0.25f), {128, 51, 255, 0}, Color(128 / 255.f, 0.2f, 1, 0)},
        {Format::BGRA32, Color(0.75f, 0.001f, nan, 1), {191, 0, 0, 255}, Color(191 / 255.f, 0, 0, 1)},
        {Format::RG16, Color(0.2f, 0.4f, 0.6f, 0.8f), {51, 102}, Color(0.2f, 0.4f, 0, 1)},
        {Format::R8, Color(0.2f, 0.4f, 0.6f, 0.8f), {51}, Color(0.2f, 0, 0, 1)},
        // Float storage keeps what it is given, out of range too.
        {Format::ARGBFloat, Color(0.5f, 0.2f, 1.5f, -0.25f), {}, Color(0.5f, 0.2f, 1.5f, -0.25f)},
        {Format::ARGBHalf, Color(0.1f, 2, 0, 1), {}, Color(0.1f, 2, 0, 1)},
        {Format::RGFloat, Color(0.1f, -2, 7, 0), {}, Color(0.1f, -2, 0, 1)},
        {Format::RFloat, Color(3, 2, 1, 0), {}, Color(3, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        RenderTexture t({3, 2, 1, 0, c.format}, "t");
        t.SetPixel(2, 1, c.written);
        t.SetPixel(3, 1, Color::White());  // outside: ignored
        t.SetPixel(-1, 0, Color::White());
        if (!c.bytes.empty()) {
            EXPECT_EQ(AsVector(t.Bytes().subspan(5 * c.bytes.size())), c.bytes);
        }
        EXPECT_EQ(t.GetPixel(2, 1), c.read);
        EXPECT_EQ(t.GetPixel(7, 9), c.read) << "reads outside take the nearest edge texel";
        EXPECT_EQ(t.GetPixel(0, 0), t.GetPixel(1, 1)) << "nothing else was written";
        t.Fill(c.written);
        EXPECT_EQ(t.GetPixel(0, 0), c.read);
        EXPECT_EQ(t.GetPixel(1, 1), c.read);
    }
}

}  // namespace
}  // namespace ql::engine
