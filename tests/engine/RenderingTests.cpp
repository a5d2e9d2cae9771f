/*
 * Checks the rendering path on textures whose texels can be read back directly: command buffers
 * executed and logged by a context, passes ordered by a renderer, and DrawSampleGrid averaging
 * samples of one texture into another. The image tests compare stored bytes with values worked out
 * by hand, so texel layout, clamping and rounding are all pinned, and a change to any of them
 * shifts the expected numbers. Helpers build a ramp image and copy texel storage into vectors that
 * can be compared and printed.
 */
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
    // Watches the texture without keeping it alive. Ownership moves into the recorded command, so
    // once the buffer is cleared only the context's log can still hold it.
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
    // Two commands from the first buffer, none from the cleared one and one from the second make
    // three.
    ASSERT_EQ(context.ExecutedCommands().size(), 3u) << "every buffer of one frame is kept";
    EXPECT_FALSE(watch.expired());

    engine.Step();
    auto later = RTHandle(RenderTexture::Create({4, 4}, "later"));
    CommandBuffer third;
    third.SetRenderTarget(later);
    // The first execution in a new frame replaces the old log, so only this command is left and
    // the earlier texture is freed.
    context.ExecuteCommandBuffer(third);
    ASSERT_EQ(context.ExecutedCommands().size(), 1u);
    EXPECT_EQ(context.ExecutedCommands()[0].destination, later);
    EXPECT_TRUE(watch.expired()) << "the earlier frame's commands still hold its target";
    EXPECT_FLOAT_EQ(context.Globals().GetFloat(offset), 2.5f) << "the globals outlive the log";

    engine.Step();
    // The buffer is empty, but executing it in a new frame still drops the previous frame's
    // command.
    context.ExecuteCommandBuffer(CommandBuffer());
    EXPECT_TRUE(context.ExecutedCommands().empty()) << "a frame that ran nothing logs nothing";
}

// A pass that notes its name when it runs.
class NamedPass final : public ScriptableRenderPass {
public:
    // The log is held by reference and must outlive the pass. The event is an inherited member, so
    // it is assigned in the body rather than in the initialiser list.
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
    // Not owned: the passes must outlive each RenderCamera call that uses the feature.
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
    // Events are mixed so that neither the order of declaration nor the order of enqueueing gives
    // the right answer by chance.
    NamedPass a("a", E::AfterRendering, log), b("b", E::BeforeRendering, log),
        c("c", E::AfterRenderingTransparents, log), d("d", E::BeforeRendering, log),
        e("e", E::AfterRendering, log), f("f", E::AfterRenderingOpaques, log),
        g("g", E::BeforeRendering, log);
    auto first = std::make_shared<PassesFeature>(), second = std::make_shared<PassesFeature>();
    first->passes = {&a, &b, &c, &d};
    second->passes = {&e, &f, &g};
    ScriptableRenderer renderer;
    ScriptableRenderContext context;
    renderer.RenderCamera(context, CameraData{}, {first, second});
    // Enqueued as a to g, then grouped by event: b, d, g before rendering, f after opaques, c
    // after transparents, a and e at the end. Ties keep their enqueued order across features, so
    // the sort has to be stable.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "g", "f", "c", "a", "e"}));

    log.clear();
    // An inactive feature adds no passes, so e, f and g drop out. Had the first call's queue been
    // kept, its passes would run again here.
    second->SetActive(false);
    renderer.RenderCamera(context, CameraData{}, {first, second});
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "c", "a"})) << "each frame sorts its own passes";
}

using Format = RenderTextureFormat;

// Copies the bytes, because std::span has no equality operator. The copy also stays as it was when
// the texture is drawn to again.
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
    // 1170 x 2532 is 2,962,440 texels, multiplied by the bytes per texel. The half formats take as
    // much room as the full float ones: ARGBHalf needs 4 channels x 4 bytes = 16 per texel, or
    // 47,399,040.
    const Case cases[] = {
        {Format::ARGB32, 4, false, 11'849'760},   {Format::BGRA32, 4, false, 11'849'760},
        {Format::Default, 4, false, 11'849'760},  {Format::RG16, 2, false, 5'924'880},
        {Format::R8, 1, false, 2'962'440},        {Format::ARGBHalf, 4, true, 47'399'040},
        {Format::ARGBFloat, 4, true, 47'399'040}, {Format::RGHalf, 2, true, 23'699'520},
        {Format::RGFloat, 2, true, 23'699'520},   {Format::RHalf, 1, true, 11'849'760},
        {Format::RFloat, 1, true, 11'849'760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        RenderTexture t({1170, 2532, 1, 0, c.format}, "t");
        EXPECT_EQ(t.layout().channels, c.channels);
        EXPECT_EQ(t.layout().floating, c.floating);
        EXPECT_EQ(t.StorageBytes(), c.phoneSizedBytes);
        // Storage is either bytes or floats, depending on the format, and the span of the other
        // kind is empty.
        EXPECT_EQ(t.Bytes().size(), c.floating ? 0u : c.phoneSizedBytes);
        EXPECT_EQ(t.Floats().size() * sizeof(float), c.floating ? c.phoneSizedBytes : 0u);
        EXPECT_EQ(t.GetPixel(5, 5), Color(0, 0, 0, c.channels == 4 ? 0 : 1))
            << "new textures are zero; formats without alpha read it as 1";
        // Frees the texels while the object itself lives on and can still be asked about its
        // state.
        t.Release();
        EXPECT_EQ(t.StorageBytes(), 0u);
        EXPECT_FALSE(t.IsCreated());
    }
    // Bad descriptions are refused by the constructor, so no half-made texture can exist: an
    // unsupported format and a zero size throw different exceptions.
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
    // BGRA32 stores red first as well, despite its name: a red of 0.75 is the 191 in byte 0.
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
        // The last texel of a 3 x 2 image: 1 x 3 + 2 = index 5.
        t.SetPixel(2, 1, c.written);
        t.SetPixel(3, 1, Color::White());  // outside: ignored
        t.SetPixel(-1, 0, Color::White());
        if (!c.bytes.empty()) {
            // Starts at texel 5 and runs to the end, which is exactly one texel, because the
            // expected list has one byte per channel.
            EXPECT_EQ(AsVector(t.Bytes().subspan(5 * c.bytes.size())), c.bytes);
        }
        // A write at (3, 1) that was clamped to the edge, as reads are, would have painted this
        // texel white.
        EXPECT_EQ(t.GetPixel(2, 1), c.read);
        EXPECT_EQ(t.GetPixel(7, 9), c.read) << "reads outside take the nearest edge texel";
        // Likewise, a clamped write at (-1, 0) would have landed on (0, 0) and made the two
        // differ.
        EXPECT_EQ(t.GetPixel(0, 0), t.GetPixel(1, 1)) << "nothing else was written";
        // Fill must convert a colour just as SetPixel does, so the same expected value serves for
        // both.
        t.Fill(c.written);
        EXPECT_EQ(t.GetPixel(0, 0), c.read);
        EXPECT_EQ(t.GetPixel(1, 1), c.read);
    }
}

// A 4 x 4 8-bit image whose red channel rises by 16 a column and 64 a row
// and whose blue falls by the same; green and alpha are flat. Bilinear
// samples of a ramp are the ramp at the sample point with the point clamped
// to the texel centres, which makes the blurs below easy to work out by hand.
std::shared_ptr<RenderTexture> Ramp() {
    auto t = RenderTexture::Create({4, 4, 1, 0, Format::ARGB32}, "ramp");
    auto texels = t->Bytes();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows follow one another with 4 texels of 4 bytes each: x = 2, y = 1 is texel 6 and
            // starts at byte 24.
            std::uint8_t* p = &texels[static_cast<std::size_t>(y * 4 + x) * 4];
            // Reaches 48 + 192 = 240 at the last texel, where blue falls to 0, so neither channel
            // leaves the range of a byte.
            p[0] = static_cast<std::uint8_t>(16 * x + 64 * y);
            p[1] = 100;
            p[2] = static_cast<std::uint8_t>(240 - 16 * x - 64 * y);
            p[3] = 255;
        }
    return t;
}

// Steps through the bytes one texel at a time: channel 2 of a four-channel image reads bytes 2, 6,
// 10 and so on. The channel must be below the channel count. Float textures have no bytes and give
// an empty result.
std::vector<std::uint8_t> Channel(const RenderTexture& t, int channel) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = static_cast<std::size_t>(channel); i < t.Bytes().size();
         i += static_cast<std::size_t>(t.layout().channels))
        out.push_back(t.Bytes()[i]);
    return out;
}

TEST(SampleGridTest, KawaseStepOverAFourByFourRampClampsAtTheEdges) {
    const auto source = Ramp();
    RenderTexture out({4, 4, 1, 0, Format::ARGB32}, "out");
    const float diagonal[] = {-1.5f, 1.5f};
    // Every x offset is combined with every y offset, so two of each give the mean of four
    // samples.
    DrawSampleGrid(*source, out, diagonal, diagonal);
    // Samples 1.5 texels either way, clamped to 0..3: columns average
    // 0.75, 1.25, 1.75, 2.25 (x 16 = 12, 20, 28, 36) and rows likewise
    // (x 64 = 48, 80, 112, 144).
    const std::vector<std::uint8_t> red = {
        60,  68,  76,  84,   //
        92,  100, 108, 116,  //
        124, 132, 140, 148,  //
        156, 164, 172, 180,
    };
    // Because the ramp is linear, column and row parts simply add up: 12 + 48 = 60 in the first
    // pixel and 36 + 144 = 180 in the last.
    EXPECT_EQ(Channel(out, 0), red);
    std::vector<std::uint8_t> blue;
    for (std::uint8_t r : red)
        blue.push_back(static_cast<std::uint8_t>(240 - r));
    EXPECT_EQ(Channel(out, 2), blue);
    // Flat channels have to come back unchanged, at the edges too, which shows that the sample
    // weights add up to one.
    EXPECT_EQ(Channel(out, 1), std::vector<std::uint8_t>(16, 100));
    EXPECT_EQ(Channel(out, 3), std::vector<std::uint8_t>(16, 255));
}

TEST(SampleGridTest, HalfTexelKawaseSpreadsOneTexelAsATentAndClampsAtACorner) {
    // Half a texel each way averages 2 x 2 texels per sample: one bright
    // texel spreads as 4/16 at its place, 2/16 beside and 1/16 diagonally.
    RenderTexture impulse({4, 4, 1, 0, Format::R8}, "impulse");
    impulse.SetPixel(1, 2, Color::White());
    RenderTexture out({4, 4, 1, 0, Format::R8}, "out");
    const float half[] = {-0.5f, 0.5f};
    DrawSampleGrid(impulse, out, half, half);
    // 255 x 4/16 = 63.75, x 2/16 = 31.875, x 1/16 = 15.94.
    // clang-format off
    const std::vector<std::uint8_t> tent = {
        0,  0,  0,  0,
        16, 32, 16, 0,
        32, 64, 32, 0,
        16, 32, 16, 0,
    };
    // clang-format on
    EXPECT_EQ(AsVector(out.Bytes()), tent);

    // At the corner the samples outside read the edge: (255 + 127.5 + 127.5
    // + 63.75) / 4 = 143.44 at the corner itself.
    RenderTexture corner({4, 4, 1, 0, Format::R8}, "corner");
    corner.SetPixel(0, 0, Color::White());
    // The target still holds the tent and is not cleared first. Its pixel 5 goes from 32 to 16, so
    // a draw replaces what was there rather than adding to it.
    DrawSampleGrid(corner, out, half, half);
    EXPECT_EQ(AsVector(out.Bytes()).at(0), 143);
    EXPECT_EQ(AsVector(out.Bytes()).at(1), 48) << "(127.5 + 63.75) / 4";
    EXPECT_EQ(AsVector(out.Bytes()).at(5), 16);
    // Sample takes positions as fractions of the image: 0.375 x 4 = 1.5 and 0.625 x 4 = 2.5 are
    // the centre of texel (1, 2).
    const auto r = impulse.Sample(0.375f, 0.625f);
    EXPECT_EQ(r, Color(1, 0, 0, 1)) << "a sample on a texel centre is that texel";
    // 0.5 x 4 = 2 lies midway between the centres of columns 1 and 2, so the white texel counts
    // for half.
    EXPECT_FLOAT_EQ(impulse.Sample(0.5f, 0.625f).r, 0.5f);
    EXPECT_EQ(corner.Sample(-3, -3), Color(1, 0, 0, 1)) << "clamped addressing";
}

TEST(SampleGridTest, CopiesResampleOddSizesAndCrossFormats) {
    // A 5 x 3 source whose middle row holds 10, 50, 90, 130, 170 and whose
    // other rows are far from it.
    RenderTexture source({5, 3, 1, 0, Format::R8}, "source");
    const std::uint8_t rows[3][5] = {{255, 255, 255, 255, 255}, {10, 50, 90, 130, 170}, {0, 0, 0, 0, 0}};
    // A target one pixel high samples at half the height, 0.5 x 3 = 1.5, the centre of row 1. Any
    // vertical slip would pull in the 255s above or the zeros below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.Bytes()[static_cast<std::size_t>(y * 5 + x)] = rows[y][x];
    // A single offset of zero on each axis takes one sample per pixel, which turns the draw into a
    // plain resampling copy.
    const float centre[] = {0.0f};

    struct Case {
        FilterMode filter;
        int width, height;
        Format format;
        std::vector<std::uint8_t> red;
    };
    // With Point the two samples at 0.25 x 5 = 1.25 and 0.75 x 5 = 3.75 lie inside texels 1 and 3,
    // so 50 and 130 come through unblended.
    const Case cases[] = {
        // 2 x 1: the pixels' centres fall on source x 0.75 and 3.25 of row 1:
        // 10 + 0.75 x 40 = 40 and 130 + 0.25 x 40 = 140.
        {FilterMode::Bilinear, 2, 1, Format::R8, {40, 140}},
        {FilterMode::Point, 2, 1, Format::R8, {50, 130}},
        // Into four channels: red carries over, alpha reads 1.
        {FilterMode::Bilinear, 2, 1, Format::ARGB32, {40, 0, 0, 255, 140, 0, 0, 255}},
        // 7 x 1 up from 5 across: x 0 and 6 land outside the centres and clamp.
        // The others fall at 0.57, 1.29, 2, 2.71 and 3.43: 32.9, 61.4, 90,
        // 118.6 and 147.1.
        {FilterMode::Bilinear, 7, 1, Format::R8, {10, 33, 61, 90, 119, 147, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The filter belongs to the source, which all cases share, so it is set before each draw.
        source.filterMode = c.filter;
        RenderTexture out({c.width, c.height, 1, 0, c.format}, "out");
        DrawSampleGrid(source, out, centre, centre);
        EXPECT_EQ(AsVector(out.Bytes()), c.red);
    }

    // Into float storage: bytes over 255, and the reverse clamps.
    source.filterMode = FilterMode::Bilinear;
    RenderTexture wide({2, 1, 1, 0, Format::ARGBFloat}, "wide");
    DrawSampleGrid(source, wide, centre, centre);
    EXPECT_FLOAT_EQ(wide.GetPixel(0, 0).r, 40 / 255.0f);
    EXPECT_EQ(wide.GetPixel(1, 0).a, 1.0f);
    // Both pixels get the same colour so that filtering cannot change it and only the conversion
    // is tested: 1.5 clamps to 255, -0.5 to 0, and 0.25 x 255 = 63.75 rounds to 64.
    wide.Fill(Color(1.5f, -0.5f, 0.25f, 1));
    RenderTexture narrow({2, 1, 1, 0, Format::ARGB32}, "narrow");
    DrawSampleGrid(wide, narrow, centre, centre);
    EXPECT_EQ(AsVector(narrow.Bytes()), (std::vector<std::uint8_t>{255, 0, 64, 255, 255, 0, 64, 255}));
}

TEST(SampleGridTest, RefusesBadArgumentsAndDrawsReleasedSourcesClear) {
    const auto source = Ramp();
    RenderTexture out({2, 2, 1, 0, Format::ARGB32}, "out");
    // White makes it visible if a refused draw had already cleared or written something.
    out.Fill(Color::White());
    const float centre[] = {0.0f};
    const float nine[9] = {};
    // An axis without offsets and one with nine are both refused; the draws above use one or two.
    EXPECT_THROW(DrawSampleGrid(*source, out, {}, centre), base::ArgumentOutOfRangeException);
    EXPECT_THROW(DrawSampleGrid(*source, out, centre, nine), base::ArgumentOutOfRangeException);
    // Drawing a texture into itself is refused, since later pixels would sample texels that had
    // already been overwritten.
    EXPECT_THROW(DrawSampleGrid(out, out, centre, centre), base::ArgumentException);
    EXPECT_EQ(AsVector(out.Bytes()), std::vector<std::uint8_t>(16, 255)) << "refused draws leave it alone";
    source->Release();
    DrawSampleGrid(*source, out, centre, centre);
    // Clear means zero in all four channels, alpha included.
    EXPECT_EQ(AsVector(out.Bytes()), std::vector<std::uint8_t>(16, 0)) << "a released source draws clear";
    out.Release();
    // Drawing into a released target has to pass quietly and must not bring its storage back.
    DrawSampleGrid(*Ramp(), out, centre, centre);
    EXPECT_FALSE(out.IsCreated());
}

TEST(ScriptableRenderContextTest, CopiesWithoutAMaterialResampleAcrossFormats) {
    CommandBuffer cmd;
    auto hdr = RTHandle(RenderTexture::Create({4, 4, 1, 0, Format::ARGBHalf}, "hdr"));
    hdr.rt()->Fill(Color(0.2f, 1.25f, 0.5f, 1));
    // The last block mixes three filled texels with this one: red (3 x 0.2 + 0.8) / 4 = 0.35 and
    // green 3 x 1.25 / 4 = 0.9375. Clamping comes after averaging; clamped first, green would be
    // 0.75 and store 191 instead of 239.
    hdr.rt()->SetPixel(3, 3, Color(0.8f, 0, 0, 1));
    auto small = RTHandle(RenderTexture::Create({2, 2, 1, 0, Format::ARGB32}, "small"));
    // At half size each pixel samples the corner shared by four texels, so bilinear filtering
    // weighs them equally.
    cmd.Blit(hdr, small);
    ScriptableRenderContext context;
    // Runs without an Engine, so executing a command buffer must not depend on one.
    context.ExecuteCommandBuffer(cmd);
    // Each pixel of the half-size copy is the mean of a 2 x 2 block, green
    // clamped to 1: the last block gives 0.35, 0.9375 and 0.375 (89.25,
    // 239.06 and 95.6 of 255).
    // clang-format off
    const std::vector<std::uint8_t> expected = {
        51, 255, 128, 255,   51, 255, 128, 255,
        51, 255, 128, 255,   89, 239,  96, 255,
    };
    // clang-format on
    EXPECT_EQ(AsVector(small.rt()->Bytes()), expected);
}

}  // namespace
}  // namespace ql::engine
