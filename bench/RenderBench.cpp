// The UI blur of a phone-sized camera image (1170 x 2532) at the default
// down-sampling (117 x 253 working textures), in steady frames, against two
// plain loops doing the same passes over the same pixels (each checks that
// its output is the feature's); and the memory a render target of that
// size takes in each storage kind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/render/KawaseBlur.h"
#include "app/render/UIBlurFeature.h"
#include "bench/support/MallocCounter.h"
#include "engine/Engine.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderer.h"

namespace {

using namespace ql::engine;

constexpr int kWidth = 1170;
constexpr int kHeight = 2532;
constexpr int kDownSample = 10;

// The camera image both sides blur: stripes and a checker of 8-bit values.
Color CameraColor(int x, int y) {
    return Color(static_cast<float>(x % 97 * 2) / 255.0f, static_cast<float>(y % 53 * 4) / 255.0f,
                 static_cast<float>((x ^ y) & 255) / 255.0f, 1);
}

std::shared_ptr<RenderTexture> CameraImage() {
    auto t = RenderTexture::Create({kWidth, kHeight, 1, 0, RenderTextureFormat::ARGB32}, "camera");
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            t->SetPixel(x, y, CameraColor(x, y));
    return t;
}

// The feature with the pipeline around it: the renderer, the command
// buffers and the render context are the ones a game keeps from frame to
// frame.
struct BlurScene {
    explicit BlurScene(int passes) : feature(std::make_shared<ql::UIBlurFeature>()) {
        feature->settings().Passes = passes;
        feature->settings().DownSample = kDownSample;
        feature->settings().MaterialPass = ql::KawaseBlur::CreateMaterial();
        feature->settings().RenderTexture =
            RenderTexture::Create({kWidth / kDownSample, kHeight / kDownSample}, "output");
        feature->Create();
        renderer.cameraColorTargetHandle = RTHandle(CameraImage());
        camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
        features.push_back(feature);
    }
    ~BlurScene() { feature->Dispose(); }

    void Render() { renderer.RenderCamera(context, camera, features); }
    std::span<const std::uint8_t> Output() const { return feature->settings().RenderTexture->Bytes(); }

    Engine engine;
    std::shared_ptr<ql::UIBlurFeature> feature;
    ScriptableRenderer renderer;
    CameraData camera;
    std::vector<std::shared_ptr<ScriptableRendererFeature>> features;
    ScriptableRenderContext context;
};

// Frames of the feature. The engine steps a frame between renders (outside
// the timing), and the first frame, which makes the working textures, is
// not counted.
void BM_UIBlurFeature(benchmark::State& state) {
    BlurScene scene(static_cast<int>(state.range(0)));
    scene.engine.Step();
    scene.Render();

    ql::bench::Allocations made;
    for (auto _ : state) {
        state.PauseTiming();
        scene.engine.Step();
        state.ResumeTiming();
        const ql::bench::Allocations before = ql::bench::AllocationsSoFar();
        scene.Render();
        const ql::bench::Allocations after = ql::bench::AllocationsSoFar();
        made.calls += after.calls - before.calls;
        made.bytes += after.bytes - before.bytes;
        benchmark::DoNotOptimize(scene.Output().data());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(made.calls) / n;
    state.counters["alloc_bytes_per_frame"] = static_cast<double>(made.bytes) / n;
    state.counters["log_entries"] = static_cast<double>(scene.context.ExecutedCommands().size());
}
BENCHMARK(BM_UIBlurFeature)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The baselines: the same blur as straightforward code over bare 8-bit RGBA
// arrays, with no pipeline, textures or materials. Every pass takes four
// bilinear samples per destination pixel, "offset" source texels away
// diagonally, clamping each texel fetch; the first pass down-samples the
// camera image into the working size, and each pass writes 8-bit values.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // r, g, b, a per pixel, rows from the bottom
};

inline const std::uint8_t* Texel(const Image& img, int x, int y) {
    x = std::clamp(x, 0, img.w - 1);
    y = std::clamp(y, 0, img.h - 1);
    return &img.px[(static_cast<std::size_t>(y) * img.w + x) * 4];
}

// floor without the library call that std::floor is without SSE4.1.
inline int FloorToInt(float f) {
    const int i = static_cast<int>(f);
    return i - (f < static_cast<float>(i));
}

inline void AddBilinear(const Image& img, float fx, float fy, float sum[4]) {
    const int x0 = FloorToInt(fx), y0 = FloorToInt(fy);
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    const std::uint8_t* p00 = Texel(img, x0, y0);
    const std::uint8_t* p10 = Texel(img, x0 + 1, y0);
    const std::uint8_t* p01 = Texel(img, x0, y0 + 1);
    const std::uint8_t* p11 = Texel(img, x0 + 1, y0 + 1);
    for (int c = 0; c < 4; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * tx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * tx;
        sum[c] += top + (bottom - top) * ty;
    }
}

void KawasePass(const Image& src, Image& dst, float offset) {
    const float sx = static_cast<float>(src.w) / dst.w, sy = static_cast<float>(src.h) / dst.h;
    for (int y = 0; y < dst.h; ++y) {
        const float fy = (y + 0.5f) * sy - 0.5f;
        for (int x = 0; x < dst.w; ++x) {
            const float fx = (x + 0.5f) * sx - 0.5f;
            float sum[4] = {0, 0, 0, 0};
            AddBilinear(src, fx - offset, fy - offset, sum);
            AddBilinear(src, fx + offset, fy - offset, sum);
            AddBilinear(src, fx - offset, fy + offset, sum);
            AddBilinear(src, fx + offset, fy + offset, sum);
            std::uint8_t* out = &dst.px[(static_cast<std::size_t>(y) * dst.w + x) * 4];
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>(std::clamp(sum[c] * 0.25f, 0.0f, 255.0f) + 0.5f);
        }
    }
}

// The same passes with the sampling worked out ahead, as a careful plain
// version would have it: each destination column's four source columns and
// their weights once per pass, each row's four source rows once per row,
// so that the inner loop only fetches and weighs 16 texels.
struct AxisTaps {
    int at[4];
    float weight[4];
};

AxisTaps TapsAt(float f, float offset, int size) {
    AxisTaps taps{};
    for (int side = 0; side < 2; ++side) {
        const float p = side == 0 ? f - offset : f + offset;
        const int i = FloorToInt(p);
        const float t = p - static_cast<float>(i);
        taps.at[2 * side] = std::clamp(i, 0, size - 1);
        taps.at[2 * side + 1] = std::clamp(i + 1, 0, size - 1);
        // Half of each sample's weight: two samples along each axis.
        taps.weight[2 * side] = (1 - t) * 0.5f;
        taps.weight[2 * side + 1] = t * 0.5f;
    }
    return taps;
}

void HoistedKawasePass(const Image& src, Image& dst, float offset) {
    const float sx = static_cast<float>(src.w) / dst.w, sy = static_cast<float>(src.h) / dst.h;
    std::vector<AxisTaps> columns(static_cast<std::size_t>(dst.w));
    for (int x = 0; x < dst.w; ++x)
        columns[static_cast<std::size_t>(x)] = TapsAt((x + 0.5f) * sx - 0.5f, offset, src.w);
    for (int y = 0; y < dst.h; ++y) {
        const AxisTaps rows = TapsAt((y + 0.5f) * sy - 0.5f, offset, src.h);
        const std::uint8_t* row[4];
        for (int j = 0; j < 4; ++j)
            row[j] = &src.px[static_cast<std::size_t>(rows.at[j]) * src.w * 4];
        std::uint8_t* out = &dst.px[static_cast<std::size_t>(y) * dst.w * 4];
        for (int x = 0; x < dst.w; ++x, out += 4) {
            const AxisTaps& cx = columns[static_cast<std::size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const float w = rows.weight[j] * cx.weight[i];
                    const std::uint8_t* p = row[j] + static_cast<std::size_t>(cx.at[i]) * 4;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * p[c];
                }
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>(std::clamp(sum[c], 0.0f, 255.0f) + 0.5f);
        }
    }
}

template <void (*Pass)(const Image&, Image&, float)>
void RunKawasePasses(benchmark::State& state) {
    const int passes = static_cast<int>(state.range(0));
    Image camera{kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color c = CameraColor(x, y);
            std::uint8_t* p = &camera.px[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(c.a * 255));
        }
    const int w = kWidth / kDownSample, h = kHeight / kDownSample;
    const auto working = [&] {
        return Image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    };
    Image a = working(), b = working(), out = working();
    for (auto _ : state) {
        Pass(camera, a, 1.5f);
        for (int i = 1; i < passes - 1; ++i) {
            Pass(a, b, i + 0.5f);
            std::swap(a, b);
        }
        Pass(a, out, passes - 0.5f);
        benchmark::DoNotOptimize(out.px.data());
    }
    // That it did the feature's work: the largest difference from the
    // feature's output, in 8-bit steps (float rounding may differ by one).
    BlurScene scene(passes);
    scene.engine.Step();
    scene.Render();
    int worst = 0;
    for (std::size_t i = 0; i < out.px.size(); ++i)
        worst = std::max(worst, std::abs(out.px[i] - scene.Output()[i]));
    state.counters["max_diff_vs_feature"] = worst;
}

void BM_PlainKawaseLoop(benchmark::State& state) {
    RunKawasePasses<KawasePass>(state);
}
BENCHMARK(BM_PlainKawaseLoop)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_HoistedKawaseLoop(benchmark::State& state) {
    RunKawasePasses<HoistedKawasePass>(state);
}
BENCHMARK(BM_HoistedKawaseLoop)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Making a 1170 x 2532 render target: the heap bytes it takes, as the
// allocator sees them, and the bytes its texels take, by format.
void BM_CreatePhoneSizedTarget(benchmark::State& state) {
    const auto format = static_cast<RenderTextureFormat>(state.range(0));
    std::size_t texelBytes = 0;
    ql::bench::AllocationScope scope;
    for (auto _ : state) {
        auto texture = RenderTexture::Create({kWidth, kHeight, 1, 0, format});
        texelBytes = texture->StorageBytes();
        benchmark::DoNotOptimize(texture.get());
    }
    scope.Report(state);
    state.counters["texel_bytes"] = static_cast<double>(texelBytes);
}
BENCHMARK(BM_CreatePhoneSizedTarget)
    ->ArgName("format")
    ->Arg(static_cast<int>(RenderTextureFormat::ARGB32))
    ->Arg(static_cast<int>(RenderTextureFormat::R8))
    ->Arg(static_cast<int>(RenderTextureFormat::ARGBFloat))
    ->Unit(benchmark::kMillisecond);

}  // namespace
