// Frame cost of the engine against plain virtual calls over a flat vector,
// and against itself with a flat scene as the reference for hierarchy depth;
// world-position reads in deep chains against flat ones; and the
// allocations a steady frame makes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace {

using ql::engine::Engine;
using ql::engine::GameObject;
using ql::engine::MonoBehaviour;
using ql::engine::Routine;
using ql::engine::Transform;
using ql::engine::Vector3;

// One fixed step per frame, so each frame calls FixedUpdate, Update and
// LateUpdate once on every behaviour.
constexpr float kFrame = 0.02f;

class Idle final : public MonoBehaviour {};

class Waiting final : public MonoBehaviour {
public:
    void Begin() { StartCoroutine(Loop()); }

private:
    static Routine Loop() {
        for (;;)
            co_yield nullptr;
    }
};

// `count` scene objects with one behaviour each, in chains of `depth`
// objects (depth 1: all roots). Returns the deepest transform of the first chain.
template <class B>
Transform* BuildScene(int count, int depth, std::vector<std::shared_ptr<B>>* behaviours = nullptr) {
    Transform* firstLeaf = nullptr;
    for (int made = 0; made < count;) {
        Transform* parent = nullptr;
        for (int level = 0; level < depth && made < count; ++level, ++made) {
            auto go = GameObject::Create();
            if (parent)
                go->transform()->SetParent(parent, false);
            go->transform()->SetLocalPosition({1, 0, 0});
            auto b = go->AddComponent<B>();
            if (behaviours)
                behaviours->push_back(b);
            parent = go->transform();
        }
        if (!firstLeaf)
            firstLeaf = parent;
    }
    return firstLeaf;
}

void RunFrames(benchmark::State& state, Engine& engine) {
    engine.Step(kFrame);  // Start runs in the first frame
    engine.Step(kFrame);
    const ql::bench::AllocationScope allocations;
    for (auto _ : state)
        engine.Step(kFrame);
    allocations.Report(state);
}

// Args: behaviours, chain depth.
void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    BuildScene<Idle>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RunFrames(state, engine);
}
BENCHMARK(BM_EngineFrame)
    ->Args({2000, 1})
    ->Args({2000, 20})
    ->Args({10000, 1})
    ->Args({10000, 20})
    ->Unit(benchmark::kMicrosecond);

// The same, each behaviour with a routine that waits one frame at a time.
void BM_EngineFrameWithRoutines(benchmark::State& state) {
    Engine engine;
    std::vector<std::shared_ptr<Waiting>> behaviours;
    BuildScene<Waiting>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), &behaviours);
    for (const auto& b : behaviours)
        b->Begin();
    RunFrames(state, engine);
}
BENCHMARK(BM_EngineFrameWithRoutines)->Args({2000, 1})->Args({2000, 20})->Unit(benchmark::kMicrosecond);

// Baseline: the three hooks of each behaviour as plain virtual calls over a
// flat vector of heap objects. The bodies are empty but kept out of line, as
// a behaviour's are from the engine's point of view, so the compiler cannot
// inline them away.
struct Hooks {
    virtual ~Hooks() = default;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
};
struct IdleHooks : Hooks {
    [[gnu::noinline]] void FixedUpdate() override { benchmark::ClobberMemory(); }
    [[gnu::noinline]] void Update() override { benchmark::ClobberMemory(); }
    [[gnu::noinline]] void LateUpdate() override { benchmark::ClobberMemory(); }
};

void BM_BaselineVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Hooks>> all;
    for (int i = 0; i < state.range(0); ++i)
        all.push_back(std::make_unique<IdleHooks>());
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        for (auto& h : all)
            h->FixedUpdate();
        for (auto& h : all)
            h->Update();
        for (auto& h : all)
            h->LateUpdate();
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}
BENCHMARK(BM_BaselineVirtualCalls)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A world-position read of the deepest object of a chain; depth 1 is the
// flat reference.
void BM_TransformPositionRead(benchmark::State& state) {
    Engine engine;
    Transform* leaf = BuildScene<Idle>(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf);  // read it afresh each time
        benchmark::DoNotOptimize(leaf->Position());
    }
    allocations.Report(state);
}
BENCHMARK(BM_TransformPositionRead)->Arg(1)->Arg(20);

void BM_TransformMatrixRead(benchmark::State& state) {
    Engine engine;
    Transform* leaf = BuildScene<Idle>(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf);
        benchmark::DoNotOptimize(leaf->LocalToWorldMatrix());
    }
}
BENCHMARK(BM_TransformMatrixRead)->Arg(1)->Arg(20);

// The price of a change: the chain's root moves, then the leaf is read.
void BM_TransformPositionReadAfterRootMove(benchmark::State& state) {
    Engine engine;
    Transform* leaf = BuildScene<Idle>(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    Transform* root = leaf->Root();
    float x = 0;
    for (auto _ : state) {
        root->SetLocalPosition({x += 1, 0, 0});
        benchmark::DoNotOptimize(leaf->Position());
    }
}
BENCHMARK(BM_TransformPositionReadAfterRootMove)->Arg(1)->Arg(20);

}  // namespace
