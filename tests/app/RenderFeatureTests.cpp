/*
 * Renders small scenes through the two blur features and compares the pixels with a blur computed
 * independently in doubles. The command log is checked as well, for the order of copies and draws
 * and for the offset set before them. Each fixture's Setup prepares a feature, a camera target and
 * its descriptor, Render runs one frame, and the helpers turn the log or the texture into values
 * that can be compared. Expected images carry a lower and an upper bound where textures round to 8
 * bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/render/DropShadowFeature.h"
#include "app/render/KawaseBlur.h"
#include "app/render/UIBlurFeature.h"
#include "engine/Shader.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "tests/support/PngImage.h"

namespace ql {
namespace {

using namespace engine;

// An image kept in doubles, rows from the bottom like the textures, and a
// blur computed here from first principles to compare the pipeline with.
struct RefImage {
    int w = 0, h = 0;
    std::vector<double> px;  // r, g, b, a per pixel
    // Reads one channel, with coordinates outside the image clamped to the nearest edge texel.
    // Samples near the border therefore repeat the edge instead of reading out of range.
    double At(int x, int y, int c) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        // The cast comes before the product, so the index is computed in size_t and not in int.
        return px[(static_cast<std::size_t>(y) * w + x) * 4 + c];
    }
    // Texel i has its centre at (i + 0.5) / w, so subtracting a half puts centres on whole
    // numbers. With w = 32, u = 3.5 / 32 gives exactly 3.
    double Bilinear(double u, double v, int c) const { return BilinearAt(u * w - 0.5, v * h - 0.5, c); }
    // At a point in texels, texel centres on whole numbers.
    double BilinearAt(double fx, double fy, int c) const {
        // Floor is needed because coordinates can be negative. At -0.5 it gives texel -1 with
        // weight 0.5, where a cast alone would give 0 and a negative weight.
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        const double top = At(x0, y0, c) * (1 - tx) + At(x0 + 1, y0, c) * tx;
        const double bottom = At(x0, y0 + 1, c) * (1 - tx) + At(x0 + 1, y0 + 1, c) * tx;
        return top * (1 - ty) + bottom * ty;
    }
};

RefImage FromTexture(const RenderTexture& t) {
    RefImage r{t.width(), t.height(), {}};
    // Pixels are appended, so the loops must go row by row from y = 0 to match the index used by
    // At.
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            const Color c = t.GetPixel(x, y);
            r.px.insert(r.px.end(), {c.r, c.g, c.b, c.a});
        }
    return r;
}

// The offset is in source texels: "_offset" / source size in texture
// coordinates.
RefImage ReferenceKawase(const RefImage& src, int w, int h, double offset) {
    RefImage out{w, h, std::vector<double>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Maps the centre of a target pixel to source texels. Going from 300 to 30 pixels,
                // x = 0 gives 0.5 * 10 - 0.5 = 4.5, halfway between texels 4 and 5.
                const double fx = (x + 0.5) * src.w / w - 0.5, fy = (y + 0.5) * src.h / h - 0.5;
                // Averages four bilinear samples at the diagonal corners around the point. The
                // weights add up to 1, so a flat colour stays as it is.
                out.px[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
                    (src.BilinearAt(fx - offset, fy - offset, c) +
                     src.BilinearAt(fx + offset, fy - offset, c) +
                     src.BilinearAt(fx - offset, fy + offset, c) +
                     src.BilinearAt(fx + offset, fy + offset, c)) /
                    4;
            }
    return out;
}

// Where an image must lie when it went through 8-bit textures: each such
// texture rounds to the nearest of 256 steps, and a value the float
// arithmetic leaves within a thousandth of a step of a tie may round either
// way, so the reference carries the lowest and the highest outcome. The blur
// only averages, so it keeps the order of the two.
struct RefBounds {
    RefImage lo, hi;
};

// Equal bounds, for an image that no 8-bit texture has rounded.
RefBounds Exactly(const RefImage& img) {
    return {img, img};
}

RefBounds ReferenceKawase(const RefBounds& src, int w, int h, double offset) {
    return {ReferenceKawase(src.lo, w, h, offset), ReferenceKawase(src.hi, w, h, offset)};
}

RefBounds StoredIn8Bits(RefBounds img) {
    const auto round = [](double v, double nudge) {
        // Rounds to the nearest step after a small push. A value of 0.5 scales to 127.5, a tie, so
        // the downward push gives 127 and the upward push 128. Away from a tie both pushes give
        // the same step.
        return std::clamp(std::floor(v * 255 + 0.5 + nudge), 0.0, 255.0) / 255;
    };
    for (double& v : img.lo.px)
        v = round(v, -1e-3);
    for (double& v : img.hi.px)
        v = round(v, 1e-3);
    return img;
}

// PNG rows start at the top while RefImage rows start at the bottom, so row 0 is written as the
// last one. Values are clamped first because the cast to a byte would wrap.
test::RgbaImage ToPng(const RefImage& img) {
    test::RgbaImage out{img.w, img.h, std::vector<uint8_t>(static_cast<std::size_t>(img.w) * img.h * 4)};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            for (int c = 0; c < 4; ++c)
                out.pixels[(static_cast<std::size_t>(img.h - 1 - y) * img.w + x) * 4 + c] =
                    static_cast<uint8_t>(std::lround(std::clamp(img.At(x, y, c), 0.0, 1.0) * 255));
    return out;
}

// Compares within a tolerance of the bounds; on failure saves both images
// for a person.
void ExpectClose(const RenderTexture& actual, const RefBounds& expected, const std::string& name) {
    // The sizes must match before the loop, which uses one index for three arrays. ASSERT only
    // returns from this function, so the calling test goes on.
    ASSERT_EQ(actual.width(), expected.lo.w);
    ASSERT_EQ(actual.height(), expected.lo.h);
    const RefImage got = FromTexture(actual);
    double worst = 0;
    // Measures how far a channel lies outside its bounds. Inside them both differences are zero or
    // negative, so worst keeps its value.
    for (std::size_t i = 0; i < got.px.size(); ++i)
        worst = std::max({worst, expected.lo.px[i] - got.px[i], got.px[i] - expected.hi.px[i]});
    // The streamed part is evaluated only when the check fails, so passing runs write no images.
    // The expected picture shows the lower bound.
    EXPECT_LT(worst, 1e-4) << "saved " << test::SavePng(ToPng(got), name + "-actual") << " and "
                           << test::SavePng(ToPng(expected.lo), name + "-expected");
}

void ExpectClose(const RenderTexture& actual, const RefImage& expected, const std::string& name) {
    ExpectClose(actual, Exactly(expected), name);
}

// A scene: a bright disc and a bar on a dark ground, so a blur shows.
std::shared_ptr<RenderTexture> Scene(int w, int h) {
    // Multisampling, a depth buffer and a half-float format are set on purpose, as tests below
    // check that the blur's textures do not take over the camera's samples and depth. The float
    // format also keeps the input free of 8-bit rounding.
    auto t = RenderTexture::Create({w, h, 4, 24, RenderTextureFormat::ARGBHalf}, "camera");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w * 0.4, dy = y - h * 0.5;
            // For 300 by 200 this is a disc of radius 50 around (120, 100), off centre so that a
            // mirrored result would not match.
            const bool disc = dx * dx + dy * dy < (h * 0.25) * (h * 0.25);
            const bool bar = x > w * 0.7 && x < w * 0.8;
            t->SetPixel(x, y,
                        disc  ? Color(1, 0.8f, 0.2f, 1)
                        : bar ? Color(0.1f, 0.4f, 1, 1)
                              : Color(0.05f, 0.05f, 0.1f, 1));
        }
    return t;
}

// Collects the blur offsets in the order in which they were recorded, skipping other global floats
// by property identifier.
std::vector<float> Offsets(const ScriptableRenderContext& context) {
    std::vector<float> out;
    for (const auto& c : context.ExecutedCommands())
        if (c.kind == RenderCommand::Kind::SetGlobalFloat && c.propertyId == Shader::PropertyToID("_offset"))
            out.push_back(c.value);
    return out;
}

struct Copy {
    std::string from, to;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of copies.
    friend bool operator==(const Copy&, const Copy&) = default;
};

// Lists only Blit commands, by the names of their handles. Full-screen draws are another kind of
// command and do not appear here.
std::vector<Copy> Copies(const ScriptableRenderContext& context) {
    std::vector<Copy> out;
    for (const auto& c : context.ExecutedCommands())
        if (c.kind == RenderCommand::Kind::Blit)
            out.push_back({c.source.name(), c.destination.name()});
    return out;
}

class UIBlurTests : public ::testing::Test {
protected:
    // The output texture gets the camera size divided by downSample, which is also the size the
    // working textures should have. The defaults give 30 by 20.
    void Setup(int passes, int width = 300, int height = 200, int downSample = 10) {
        feature = std::make_shared<UIBlurFeature>();
        auto& s = feature->settings();
        s.Passes = passes;
        s.DownSample = downSample;
        s.MaterialPass = KawaseBlur::CreateMaterial();
        s.RenderTexture = RenderTexture::Create({width / downSample, height / downSample}, "output");
        feature->Create();
        renderer.cameraColorTargetHandle = RTHandle(Scene(width, height));
        // The camera data holds its own copy of the target's description, so tests that replace
        // the target repeat this line.
        camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    }
    void Render() { renderer.RenderCamera(context, camera, {feature}); }

    std::shared_ptr<UIBlurFeature> feature;
    ScriptableRenderer renderer;
    ScriptableRenderContext context;
    CameraData camera;
};

TEST_F(UIBlurTests, TwoPassesCopyTwiceWithOffsetOneAndAHalf) {
    Setup(2);
    Render();
    EXPECT_EQ(Offsets(context), (std::vector<float>{1.5f, 1.5f}));
    EXPECT_EQ(Copies(context), (std::vector<Copy>{{"camera", "_tmpBlur1"}, {"_tmpBlur1", "output"}}));
    EXPECT_EQ(CommandBufferPool::Outstanding(), 0);
}

TEST_F(UIBlurTests, FourPassesSwapTheWorkingTextures) {
    // The first copy uses 1.5, the middle ones i + 0.5 for i = 1 and 2, and the last one 4 - 0.5.
    // The middle copies alternate between the two working textures because a texture cannot be
    // read and written in the same copy.
    Setup(4);
    Render();
    EXPECT_EQ(Offsets(context), (std::vector<float>{1.5f, 1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(Copies(context), (std::vector<Copy>{{"camera", "_tmpBlur1"},
                                                  {"_tmpBlur1", "_tmpBlur2"},
                                                  {"_tmpBlur2", "_tmpBlur1"},
                                                  {"_tmpBlur1", "output"}}));
}

TEST_F(UIBlurTests, OnePassStillCopiesTwice) {
    // With one pass the middle loop does not run, but the first and last copies still do. The last
    // offset is 1 - 0.5.
    Setup(1);
    Render();
    EXPECT_EQ(Offsets(context), (std::vector<float>{1.5f, 0.5f}));
}

TEST_F(UIBlurTests, BlurredOutputMatchesTheReference) {
    for (int passes : {2, 4}) {
        Setup(passes);
        Render();
        // The working textures and the output keep 8 bits a channel.
        const RefImage camera0 = FromTexture(*renderer.cameraColorTargetHandle.rt());
        // Rounding follows each copy, not just the last, since each one is stored in an 8-bit
        // texture and read again by the next.
        RefBounds step = StoredIn8Bits(ReferenceKawase(Exactly(camera0), 30, 20, 1.5));
        // Runs passes - 2 times, so not at all for two passes and with offsets 1.5 and 2.5 for
        // four.
        for (int i = 1; i < passes - 1; ++i)
            step = StoredIn8Bits(ReferenceKawase(step, 30, 20, i + 0.5));
        step = StoredIn8Bits(ReferenceKawase(step, 30, 20, passes - 0.5));
        ExpectClose(*feature->settings().RenderTexture, step, "ui-blur-" + std::to_string(passes));
    }
}

TEST_F(UIBlurTests, PhoneSizedCameraGivesSmallWorkingTexturesKeptAcrossFrames) {
    Setup(2, 1170, 2532);
    Render();
    // The feature owns the pass, and Dispose sets it to null, so this pointer is good only until
    // then.
    auto* pass = feature->pass();
    ASSERT_NE(pass, nullptr);
    const auto& desc = pass->TmpRT1().rt()->descriptor();
    EXPECT_EQ(desc.width, 117);
    // 2532 / 10 is 253.2, and the fraction is dropped.
    EXPECT_EQ(desc.height, 253);
    // The camera has 4 samples and 24 depth bits; the working textures keep neither.
    EXPECT_EQ(desc.msaaSamples, 1);
    EXPECT_EQ(desc.depthBufferBits, 0);
    EXPECT_EQ(desc.colorFormat, RenderTextureFormat::ARGB32);
    EXPECT_EQ(pass->TmpRT1().rt()->filterMode, FilterMode::Bilinear);
    EXPECT_EQ(pass->TmpRT2().name(), "_tmpBlur2");

    // Holding shared pointers keeps the first textures alive, so a new texture cannot take the
    // same address and pass for the old one.
    const auto first = pass->TmpRT1().rt(), second = pass->TmpRT2().rt();
    Render();
    EXPECT_EQ(pass->TmpRT1().rt(), first) << "even passes swap back: same textures, not made again";
    EXPECT_EQ(pass->TmpRT2().rt(), second);

    renderer.cameraColorTargetHandle = RTHandle(Scene(600, 400));
    camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    Render();
    EXPECT_EQ(pass->TmpRT1().rt()->width(), 60);
    EXPECT_NE(pass->TmpRT1().rt(), first);
}

TEST_F(UIBlurTests, OddPassCountsKeepTheirSwappedTextures) {
    Setup(3);
    Render();
    auto* pass = feature->pass();
    // Compared as a set because a swap changes which handle holds which texture. What must not
    // change is the pair itself.
    const std::set<RenderTexture*> first{pass->TmpRT1().rt().get(), pass->TmpRT2().rt().get()};
    // Three passes swap once, and the swap is not undone at the end of the frame, so the next
    // frame starts with the names exchanged.
    EXPECT_EQ(pass->TmpRT1().name(), "_tmpBlur2") << "one swap in the loop";
    for (int frame = 0; frame < 3; ++frame) {
        Render();
        EXPECT_EQ((std::set<RenderTexture*>{pass->TmpRT1().rt().get(), pass->TmpRT2().rt().get()}), first);
    }
}

TEST_F(UIBlurTests, OnlyGameCamerasWithAColourTargetAreBlurred) {
    Setup(2);
    // The two refusals happen at different stages. For a scene view camera no pass is queued at
    // all, while a game camera without a target queues the pass, which then records nothing.
    camera.cameraType = CameraType::SceneView;
    Render();
    EXPECT_TRUE(renderer.EnqueuedPasses().empty());
    EXPECT_TRUE(context.ExecutedCommands().empty());
    camera.cameraType = CameraType::Game;
    renderer.cameraColorTargetHandle = RTHandle();
    Render();
    EXPECT_EQ(renderer.EnqueuedPasses().size(), 1u);
    EXPECT_TRUE(context.ExecutedCommands().empty()) << "nothing is recorded without a colour target";
}

TEST_F(UIBlurTests, FirstCopyUsesMaterialPass0AndDisposeReleases) {
    Setup(2);
    int firstCalls = 0;
    // Set after Create has already run and still used by the next frame, so this setting is not
    // fixed at creation. The lambda refers to firstCalls, which must live as long as frames are
    // rendered.
    feature->settings().MaterialPass0 =
        BlitMaterial::Create("first", {[&](const ShaderGlobals&, RenderTexture& d) {
                                 ++firstCalls;
                                 // Ignores the source, so the later copies see pure red. An
                                 // average of equal colours is that colour, hence the exact
                                 // comparison below.
                                 d.Fill(Color(1, 0, 0, 1));
                             }});
    Render();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(feature->settings().RenderTexture->GetPixel(3, 3), Color(1, 0, 0, 1))
        << "blurring red gives red";
    // The extra reference keeps the texture object alive after Dispose, so that its state can
    // still be queried.
    const auto tmp = feature->pass()->TmpRT1().rt();
    feature->Dispose();
    EXPECT_EQ(feature->pass(), nullptr);
    EXPECT_FALSE(tmp->IsCreated());
}

class DropShadowTests : public ::testing::Test {
protected:
    // The default of 1 keeps the working textures at camera size, so the reference needs no
    // scaling.
    void Setup(int passes, int downSample = 1) {
        feature = std::make_shared<DropShadowFeature>();
        auto& s = feature->settings();
        s.Passes = passes;
        s.DownSample = downSample;
        s.BlurMaterial = KawaseBlur::CreateMaterial();
        feature->Create();
        renderer.cameraColorTargetHandle = RTHandle(Scene(64, 40));
        camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
        // Taken before any frame, because this feature draws its result back into the camera
        // target and overwrites the input.
        original = FromTexture(*renderer.cameraColorTargetHandle.rt());
    }
    void Render() { renderer.RenderCamera(context, camera, {feature}); }

    // A draw command is matched with the render target set most recently before it, so the log has
    // to be walked in order. The result has one name per full-screen draw.
    std::vector<std::string> DrawTargets() const {
        std::vector<std::string> out;
        std::string target;
        for (const auto& c : context.ExecutedCommands()) {
            if (c.kind == RenderCommand::Kind::SetRenderTarget)
                target = c.destination.name();
            if (c.kind == RenderCommand::Kind::DrawFullScreen)
                out.push_back(target);
        }
        return out;
    }

    std::shared_ptr<DropShadowFeature> feature;
    ScriptableRenderer renderer;
    ScriptableRenderContext context;
    CameraData camera;
    RefImage original;
};

TEST_F(DropShadowTests, DefaultsDrawTwiceWithOffsetsHalfAndTwoAndAHalf) {
    // Draws before the last use i + 0.5 counted from i = 0, and the last uses passes + 0.5. Two
    // passes give 0.5 and 2.5, three give 0.5, 1.5 and 3.5.
    Setup(2);
    Render();
    EXPECT_EQ(Offsets(context), (std::vector<float>{0.5f, 2.5f}));
    EXPECT_EQ(Copies(context), (std::vector<Copy>{{"camera", "_tmpBlur1"}}));
    EXPECT_EQ(DrawTargets(), (std::vector<std::string>{"_tmpBlur2", "camera"}));
    EXPECT_EQ(feature->pass()->Input(), ScriptableRenderPassInput::Color);

    // No 8-bit rounding is applied here. Half a step is about 0.002, far above the tolerance of
    // 1e-4, so the match depends on working textures with finer precision.
    RefImage expected = ReferenceKawase(original, 64, 40, 0.5);
    expected = ReferenceKawase(expected, 64, 40, 2.5);
    ExpectClose(*renderer.cameraColorTargetHandle.rt(), expected, "drop-shadow-2");
}

TEST_F(DropShadowTests, OnePassDrawsOnceFromTheCopy) {
    // A single pass has only the last draw, with offset 1 + 0.5, and reads straight from the first
    // copy.
    Setup(1);
    Render();
    EXPECT_EQ(Offsets(context), (std::vector<float>{1.5f}));
    EXPECT_EQ(DrawTargets(), (std::vector<std::string>{"camera"}));
    ExpectClose(*renderer.cameraColorTargetHandle.rt(), ReferenceKawase(original, 64, 40, 1.5),
                "drop-shadow-1");
}

TEST_F(DropShadowTests, DownSampledWorkingTexturesAndThreePasses) {
    Setup(3, 2);
    // Odd sizes do not divide by 2, so 65 by 41 becomes 32 by 20. Setup made another scene, so the
    // target, the descriptor and the snapshot are all replaced.
    renderer.cameraColorTargetHandle = RTHandle(Scene(65, 41));
    camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    original = FromTexture(*renderer.cameraColorTargetHandle.rt());
    Render();
    EXPECT_EQ(feature->pass()->TmpRT1().rt()->width(), 32);
    EXPECT_EQ(feature->pass()->TmpRT1().rt()->height(), 20);
    EXPECT_EQ(feature->pass()->TmpRT1().rt()->descriptor().msaaSamples, 1);
    EXPECT_EQ(Offsets(context), (std::vector<float>{0.5f, 1.5f, 3.5f}));
    EXPECT_EQ(DrawTargets(), (std::vector<std::string>{"_tmpBlur2", "_tmpBlur1", "camera"}));

    // The first copy is a plain bilinear one without blur. Pixel 0 samples at 0.5 * 65 / 32 - 0.5
    // = 0.515625 in source texels, so even this step mixes neighbours.
    RefImage copy{32, 20, std::vector<double>(32 * 20 * 4)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 4; ++c)
                copy.px[(static_cast<std::size_t>(y) * 32 + x) * 4 + c] =
                    original.Bilinear((x + 0.5) / 32, (y + 0.5) / 20, c);
    RefImage expected = ReferenceKawase(copy, 32, 20, 0.5);
    expected = ReferenceKawase(expected, 32, 20, 1.5);
    // The last draw also scales back up to 65 by 41. Its offset of 3.5 counts texels of the 32 by
    // 20 source, not camera pixels.
    expected = ReferenceKawase(expected, 65, 41, 3.5);
    ExpectClose(*renderer.cameraColorTargetHandle.rt(), expected, "drop-shadow-3");
}

TEST_F(DropShadowTests, SceneViewAndPreviewCamerasAreNotBlurred) {
    Setup(2);
    for (CameraType type : {CameraType::SceneView, CameraType::Preview}) {
        camera.cameraType = type;
        Render();
        EXPECT_TRUE(context.ExecutedCommands().empty());
    }
    // An empty log could still go with a changed target, so the pixels are compared with the
    // snapshot too.
    ExpectClose(*renderer.cameraColorTargetHandle.rt(), original, "drop-shadow-untouched");
    // A game frame has to run first, so that there is a working texture whose release can be
    // observed.
    camera.cameraType = CameraType::Game;
    Render();
    const auto tmp = feature->pass()->TmpRT2().rt();
    feature->Dispose();
    EXPECT_FALSE(tmp->IsCreated());
    EXPECT_EQ(feature->pass(), nullptr);
}

}  // namespace
}  // namespace ql
