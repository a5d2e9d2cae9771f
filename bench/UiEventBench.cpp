// Pointer moves through the engine UI's event core: a 390x844 panel of
// 1,000 elements, 50 nested chains 20 deep, each move picked and dispatched
// to the deepest element (21 elements from the root) with trickle-down and
// bubble callbacks on the way:
//  - moves that stay over the same element;
//  - moves that alternate between two chains, so the hover leaves 20
//    elements and enters 20 others each time;
// each against a baseline doing the same work on the same data by hand: the
// same hit test over the same laid-out boxes (once visiting every element,
// once passing over subtrees by the bounds the panel keeps), then the same
// callbacks called directly along the path.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace {

using namespace ql::engine;

constexpr int kChains = 50;
constexpr int kDepth = 20;

struct Screen {
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 1}};
    std::vector<std::shared_ptr<VisualElement>> chainRoots;
    int64_t calls = 0;
    // The same callbacks the baseline calls, with the same element each.
    std::vector<std::function<void(VisualElement&)>> plainCallbacks;

    Screen() {
        panel.SetScreenSize(390, 844);
        VisualElement& root = *panel.visualTree();
        root.RegisterCallback<PointerMoveEvent>([this](const PointerMoveEvent&) { ++calls; },
                                                TrickleDown::TrickleDown);
        root.RegisterCallback<PointerMoveEvent>([this](const PointerMoveEvent&) { ++calls; });
        for (int c = 0; c < kChains; ++c) {
            auto top = std::make_shared<VisualElement>();
            auto& s = top->style();
            s.position = Position::Absolute;
            s.left = static_cast<float>((c % 5) * 78);
            s.top = static_cast<float>((c / 5) * 84);
            s.width = 78.0f;
            s.height = 84.0f;
            top->RegisterCallback<PointerMoveEvent>([this](const PointerMoveEvent&) { ++calls; });
            root.Add(top);
            chainRoots.push_back(top);
            VisualElement* parent = top.get();
            for (int d = 1; d < kDepth; ++d) {
                auto e = std::make_shared<VisualElement>();
                auto& es = e->style();
                es.position = Position::Absolute;
                es.left = 1.0f;
                es.top = 1.0f;
                es.right = 1.0f;
                es.bottom = 1.0f;
                if (d == kDepth - 1)
                    e->RegisterCallback<PointerMoveEvent>([this](const PointerMoveEvent&) { ++calls; });
                VisualElement* raw = e.get();
                parent->Add(std::move(e));
                parent = raw;
            }
        }
        panel.UpdateLayoutNow();
        for (int i = 0; i < 4; ++i)
            plainCallbacks.emplace_back([this](VisualElement&) { ++calls; });
    }
};

// Centres of two cells in different chains.
constexpr Vector2 kA{39, 42};
constexpr Vector2 kB{39 + 78 * 2, 42 + 84 * 3};

PointerInput Move(Vector2 at) {
    PointerInput in;
    in.position = at;
    return in;
}

void BM_UiPointerMoveSameElement(benchmark::State& state) {
    Screen screen;
    // Warm-up: pools, paths and the hover are in place.
    for (int i = 0; i < 10; ++i)
        screen.panel.SendPointerMove(Move({kA.x + static_cast<float>(i % 3), kA.y}));
    const ql::bench::AllocationScope allocations;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            screen.panel.SendPointerMove(Move({kA.x + static_cast<float>(i++ % 3), kA.y})));
    }
    allocations.Report(state);
    state.counters["callbacks"] =
        benchmark::Counter(static_cast<double>(screen.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiPointerMoveSameElement)->Unit(benchmark::kMicrosecond);

void BM_UiPointerMoveAcrossChains(benchmark::State& state) {
    Screen screen;
    int enters = 0;
    for (auto& top : screen.chainRoots)
        top->RegisterCallback<PointerEnterEvent>([&](const PointerEnterEvent&) { ++enters; });
    for (int i = 0; i < 10; ++i)
        screen.panel.SendPointerMove(Move(i % 2 ? kA : kB));
    const ql::bench::AllocationScope allocations;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.panel.SendPointerMove(Move(i++ % 2 ? kA : kB)));
    }
    allocations.Report(state);
    state.counters["enters"] =
        benchmark::Counter(static_cast<double>(enters), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiPointerMoveAcrossChains)->Unit(benchmark::kMicrosecond);

// The baseline's hit test: the same boxes, children last to first, no
// transforms, styles or picking modes to honour.
VisualElement* PlainPick(VisualElement& e, float x, float y) {
    const Rect& r = e.layout();
    const float lx = x - r.x, ly = y - r.y;
    const auto& children = e.HierarchyChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (VisualElement* hit = PlainPick(**it, lx, ly))
            return hit;
    return lx >= 0 && ly >= 0 && lx < r.width && ly < r.height ? &e : nullptr;
}

// The same with the subtree bounds the panel keeps for picking, so a
// chain that cannot hold the point is passed over.
VisualElement* PlainPickWithBounds(VisualElement& e, float x, float y) {
    const Rect& b = e.PickingBounds();
    if (x < b.x || y < b.y || x > b.x + b.width || y > b.y + b.height)
        return nullptr;
    const Rect& r = e.layout();
    const float lx = x - r.x, ly = y - r.y;
    const auto& children = e.HierarchyChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (VisualElement* hit = PlainPickWithBounds(**it, lx, ly))
            return hit;
    return lx >= 0 && ly >= 0 && lx < r.width && ly < r.height ? &e : nullptr;
}

template <VisualElement* (*Pick)(VisualElement&, float, float)>
void PlainMove(Screen& screen, Vector2 at, std::vector<VisualElement*>& path) {
    VisualElement* hit = Pick(*screen.panel.visualTree(), at.x, at.y);
    path.clear();
    for (VisualElement* p = hit; p; p = p->hierarchyParent())
        path.push_back(p);
    // Trickle-down on the root, then the target, its chain's top and the
    // root on the way up: the four callbacks of the UI's dispatch.
    screen.plainCallbacks[0](*path.back());
    screen.plainCallbacks[1](*path.front());
    screen.plainCallbacks[2](*path[path.size() - 2]);
    screen.plainCallbacks[3](*path.back());
}

template <VisualElement* (*Pick)(VisualElement&, float, float)>
void BM_UiPointerMoveBaseline(benchmark::State& state) {
    Screen screen;
    screen.panel.Pick(kA);  // works the bounds out
    std::vector<VisualElement*> path;
    path.reserve(32);
    const ql::bench::AllocationScope allocations;
    int i = 0;
    for (auto _ : state) {
        PlainMove<Pick>(screen, {kA.x + static_cast<float>(i++ % 3), kA.y}, path);
        benchmark::DoNotOptimize(path.data());
    }
    allocations.Report(state);
    state.counters["callbacks"] =
        benchmark::Counter(static_cast<double>(screen.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UiPointerMoveBaseline<PlainPick>)
    ->Name("BM_UiPointerMoveBaseline")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiPointerMoveBaseline<PlainPickWithBounds>)
    ->Name("BM_UiPointerMoveBaselineWithBounds")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
