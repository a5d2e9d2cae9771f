// The tween updater over 10,000 running tweens of mixed kinds: time per
// tween per frame, and heap allocations per frame after warm-up; and
// 10,000 one-shot tweens that start again from their own stop callback.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/tween/Tween.h"
#include "core/tween/TweenContext.h"
#include "core/tween/TweenExtensions.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/Transform.h"
#include "engine/ui/Style.h"
#include "bench/support/MallocCounter.h"

namespace {

using ql::tweening::Tween;
using ql::tweening::UpdateMode;
using ql::tweening::internals::TweenContext;
using TE = ql::tweening::TweenExtensions;

constexpr int kTweens = 10000;
constexpr int kKinds = 5;

// A scene of kTweens looping tweens: positions, rotations, graphic alphas,
// style opacities and style translations, one fifth each, with mixed easing.
struct Scene {
    Scene() {
        Tween::Reset();
        const int objects = kTweens / kKinds;
        styles.resize(objects);
        for (int i = 0; i < objects; ++i) {
            auto go = ql::engine::GameObject::Create("o");
            auto graphic = go->AddComponent<ql::engine::Graphic>();
            TE::TweenLocalPosition(go->transform(), {0, 0, 0}, {1, 2, 3})
                .Duration(0.5f + i % 7 * 0.1f)
                .Loop()
                .PingPong()
                .Play();
            TE::TweenLocalRotation(go->transform(), ql::engine::Vector3(0, 90, 0))
                .Loop()
                .EaseInOutSine()
                .Play();
            TE::TweenAlpha(graphic.get(), 0).Loop().EaseOutCubic().Play();
            TE::TweenOpacity(&styles[i], 0, 1).Loop().EaseOutBack().Play();
            TE::TweenTranslate(&styles[i], {0, 0, 0}, {10, 20, 0}).Duration(2).Loop().Play();
            objects_.push_back(std::move(go));
            graphics_.push_back(std::move(graphic));
        }
    }
    ~Scene() { Tween::Reset(); }

    ql::engine::Engine engine;
    std::vector<ql::engine::Style> styles;
    std::vector<std::shared_ptr<ql::engine::GameObject>> objects_;
    std::vector<std::shared_ptr<ql::engine::Graphic>> graphics_;
};

void Report(benchmark::State& state, std::int64_t allocations) {
    state.counters["per_tween"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The updater's per-frame phases alone.
void BM_TweenUpdaterFrame(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 60; ++i)
        TweenContext::Update(UpdateMode::Default, 1.0f / 60, 1.0f / 60);
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        TweenContext::Update(UpdateMode::Default, 1.0f / 60, 1.0f / 60);
        TweenContext::Update(UpdateMode::Late, 1.0f / 60, 1.0f / 60);
    }
    Report(state, ql::bench::AllocationsSoFar().calls - before);
}
BENCHMARK(BM_TweenUpdaterFrame)->Unit(benchmark::kMicrosecond);

// Whole engine frames with the same tweens (the engine's own per-frame work
// included).
void BM_EngineFrameWithTweens(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 60; ++i)
        scene.engine.Step(1.0f / 60);
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state)
        scene.engine.Step(1.0f / 60);
    Report(state, ql::bench::AllocationsSoFar().calls - before);
}
BENCHMARK(BM_EngineFrameWithTweens)->Unit(benchmark::kMicrosecond);

// 10,000 one-shot tweens of 0.2 to 0.67 s, each started again by its stop
// callback, which captures 24 bytes (the scene, the object and an index)
// as a callback naming what it restarts does. About 380 end per frame.
struct OneShotScene {
    OneShotScene() {
        Tween::Reset();
        for (int i = 0; i < kTweens; ++i) objects.push_back(ql::engine::GameObject::Create("o"));
        for (int i = 0; i < kTweens; ++i) Start(objects[i].get(), i);
    }
    ~OneShotScene() { Tween::Reset(); }

    void Start(ql::engine::GameObject* object, int i) {
        TE::TweenLocalPosition(object->transform(), {0, 0, 0}, {1, 2, 3})
            .Duration(0.2f + static_cast<float>(i % 48) * 0.01f)
            .OnStop([this, object, i] {
                ++restarts;
                Start(object, i);
            })
            .Play();
    }

    ql::engine::Engine engine;
    std::vector<std::shared_ptr<ql::engine::GameObject>> objects;
    std::int64_t restarts = 0;
};

void BM_OneShotTweensRestartedOnStop(benchmark::State& state) {
    OneShotScene scene;
    for (int i = 0; i < 120; ++i)
        scene.engine.Step(1.0f / 60);
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    const std::int64_t restartsBefore = scene.restarts;
    for (auto _ : state)
        scene.engine.Step(1.0f / 60);
    Report(state, ql::bench::AllocationsSoFar().calls - before);
    state.counters["restarts_per_frame"] =
        static_cast<double>(scene.restarts - restartsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneShotTweensRestartedOnStop)->Unit(benchmark::kMicrosecond);

}  // namespace
