// One frame of style transitions on a phone-sized screen: 1,000 elements
// each running an opacity and a background-colour transition (2,000 in
// all) advanced by an engine frame, against the same panel's frame with
// nothing running plus a plain loop computing the same eased values into
// the same number of style structs. Allocations are counted per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "engine/Engine.h"
#include "engine/ui/Panel.h"
#include "engine/ui/StyleSheet.h"
#include "engine/ui/VisualElement.h"
#include "engine/ui/detail/TransitionStyle.h"

namespace {

using namespace ql::engine;

// Long enough that no transition ends while the benchmark runs.
constexpr const char* kSheet = R"(
    .row { flex-direction: row; height: 20px; }
    .cell { width: 30px; height: 20px; opacity: 1; background-color: #ffffff;
            transition: opacity 100000s ease-in-out, background-color 100000s linear; }
    .on .cell { opacity: 0.2; background-color: #3478f6; }
)";

struct Screen {
    Engine engine;
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize, 3}};
    std::shared_ptr<VisualElement> list = std::make_shared<VisualElement>("list");

    explicit Screen(bool running) {
        panel.SetScreenSize(1170, 2532);
        panel.visualTree()->AddStyleSheet(StyleSheet::Parse(kSheet));
        for (int r = 0; r < 100; ++r) {
            auto row = std::make_shared<VisualElement>();
            row->AddToClassList("row");
            for (int c = 0; c < 10; ++c) {
                auto cell = std::make_shared<VisualElement>();
                cell->AddToClassList("cell");
                row->Add(cell);
            }
            list->Add(row);
        }
        panel.visualTree()->Add(list);
        engine.Step(0.016f);
        if (running) {
            list->AddToClassList("on");
            engine.Step(0.016f);
        }
        // Warm: the runner's and the panel's buffers reach their size.
        for (int i = 0; i < 10; ++i)
            engine.Step(0.016f);
    }
};

void BM_UiTransitionFrame2000(benchmark::State& state) {
    Screen screen(true);
    if (screen.panel.RunningTransitionCount() != 2000)
        state.SkipWithError("the transitions did not start");
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        screen.engine.Step(0.016f);
        benchmark::DoNotOptimize(screen.list->ElementAt(0)->ElementAt(0)->resolvedStyle().opacity);
    }
    allocations.Report(state);
    state.counters["running"] = screen.panel.RunningTransitionCount();
}
BENCHMARK(BM_UiTransitionFrame2000)->Unit(benchmark::kMicrosecond);

// The same frame with nothing running, then the values by hand: for 1,000
// styles, an ease-in-out opacity and a linear colour from their progress.
void BM_BaselineIdleFramePlusLerp2000(benchmark::State& state) {
    Screen screen(false);
    struct Values {
        float opacity;
        Color background;
    };
    std::vector<Values> styles(1000);
    double t = 0;
    const ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        screen.engine.Step(0.016f);
        t += 0.016;
        const float p = static_cast<float>(t / 100000.0);
        for (auto& s : styles) {
            // The same curve the runner solves, once per value as it does.
            const float e = detail::EaseProgress(detail::Easing::EaseInOut, p);
            s.opacity = 1 + (0.2f - 1) * e;
            s.background = {1 + (0.204f - 1) * p, 1 + (0.471f - 1) * p, 1 + (0.965f - 1) * p, 1};
        }
        benchmark::DoNotOptimize(styles.data());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}
BENCHMARK(BM_BaselineIdleFramePlusLerp2000)->Unit(benchmark::kMicrosecond);

}  // namespace
