// The UI blur of a phone-sized camera image (1170 x 2532) at the default
// down-sampling, against a plain separable box blur of the full image.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/render/KawaseBlur.h"
#include "app/render/UIBlurFeature.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/ScriptableRenderer.h"

namespace {

using namespace ql::engine;

constexpr int kWidth = 1170;
constexpr int kHeight = 2532;

std::shared_ptr<RenderTexture> CameraImage() {
    auto t = RenderTexture::Create({kWidth, kHeight, 1, 0, RenderTextureFormat::ARGB32}, "camera");
    auto& px = t->Pixels();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[static_cast<std::size_t>(y) * kWidth + x] =
                Color((x % 97) / 96.0f, (y % 53) / 52.0f, ((x ^ y) & 255) / 255.0f, 1);
    return t;
}

void BM_UIBlurFeature(benchmark::State& state) {
    auto feature = std::make_shared<ql::UIBlurFeature>();
    feature->settings().Passes = static_cast<int>(state.range(0));
    feature->settings().DownSample = 10;
    feature->settings().MaterialPass = ql::KawaseBlur::CreateMaterial();
    feature->settings().RenderTexture = RenderTexture::Create({kWidth / 10, kHeight / 10}, "output");
    feature->Create();
    ScriptableRenderer renderer;
    renderer.cameraColorTargetHandle = RTHandle(CameraImage());
    CameraData camera;
    camera.cameraTargetDescriptor = renderer.cameraColorTargetHandle.rt()->descriptor();
    std::vector<std::shared_ptr<ql::engine::ScriptableRendererFeature>> features{feature};
    for (auto _ : state) {
        ScriptableRenderContext context;
        renderer.RenderCamera(context, camera, features);
        benchmark::DoNotOptimize(feature->settings().RenderTexture->Pixels().data());
    }
    feature->Dispose();
}
BENCHMARK(BM_UIBlurFeature)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// One horizontal and one vertical running-sum pass of the given radius over
// the full-resolution image, clamped at the edges.
void BoxBlur(const std::vector<Color>& in, std::vector<Color>& tmp, std::vector<Color>& out, int w, int h,
             int r) {
    const float norm = 1.0f / (2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const Color* row = &in[static_cast<std::size_t>(y) * w];
        Color sum(0, 0, 0, 0);
        for (int i = -r; i <= r; ++i)
            sum = sum + row[std::clamp(i, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            tmp[static_cast<std::size_t>(y) * w + x] = sum * norm;
            sum = sum + row[std::min(x + r + 1, w - 1)] + row[std::max(x - r, 0)] * -1.0f;
        }
    }
    for (int x = 0; x < w; ++x) {
        Color sum(0, 0, 0, 0);
        for (int i = -r; i <= r; ++i)
            sum = sum + tmp[static_cast<std::size_t>(std::clamp(i, 0, h - 1)) * w + x];
        for (int y = 0; y < h; ++y) {
            out[static_cast<std::size_t>(y) * w + x] = sum * norm;
            sum = sum + tmp[static_cast<std::size_t>(std::min(y + r + 1, h - 1)) * w + x] +
                  tmp[static_cast<std::size_t>(std::max(y - r, 0)) * w + x] * -1.0f;
        }
    }
}

void BM_SeparableBoxBlur(benchmark::State& state) {
    const auto image = CameraImage();
    std::vector<Color> tmp(image->Pixels().size()), out(image->Pixels().size());
    const int radius = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BoxBlur(image->Pixels(), tmp, out, kWidth, kHeight, radius);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SeparableBoxBlur)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
