// The main thread's post-and-drain round trip against a plain
// mutex-and-deque queue, and the start-to-end cost of a context.

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/QueueSynchronizationContext.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "engine/Engine.h"

namespace {

void PostAndDrain(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    ql::base::QueueSynchronizationContext context;
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) context.Post([&sum, i] { sum += i; });
        context.Drain();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PostAndDrain)->Arg(1)->Arg(64);

// The baseline: the least a thread-safe queue of callbacks can do.
void MutexDequeBaseline(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            std::lock_guard lock(mutex);
            queue.emplace_back([&sum, i] { sum += i; });
        }
        std::deque<std::function<void()>> taken;
        {
            std::lock_guard lock(mutex);
            taken.swap(queue);
        }
        for (auto& f : taken) f();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(MutexDequeBaseline)->Arg(1)->Arg(64);

// From Async::Run to the end of the context's run, one frame's drain each.
void ContextStartToEnd(benchmark::State& state) {
    ql::engine::Engine engine;
    ql::Async::Load();
    long ran = 0;
    for (auto _ : state) {
        auto ctx = ql::Async::Run([&ran](ql::AsyncContext::Ptr) -> ql::base::Task<> {
            ++ran;
            co_return;
        });
        engine.MainContext()->Drain();
        if (!ctx->IsCompleted()) state.SkipWithError("context did not end in one drain");
    }
    benchmark::DoNotOptimize(ran);
    ql::Async::Unload();
}
BENCHMARK(ContextStartToEnd);

}  // namespace
