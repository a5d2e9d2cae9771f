// Signal dispatch against calling the same listeners as plain
// std::function objects, and the allocations a dispatch makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "core/Signal.h"

namespace {

constexpr int kListeners = 8;

struct UserUpdated {
    std::int64_t userId;
    std::int32_t flags;
};

// The same small body for every listener of every variant.
void Consume(UserUpdated u) {
    benchmark::DoNotOptimize(u.userId ^ u.flags);
}

void BM_SignalDispatch8Listeners(benchmark::State& state) {
    std::vector<ql::SignalDelegate<UserUpdated>> listeners;
    for (int i = 0; i < kListeners; ++i) {
        listeners.emplace_back([](UserUpdated u) { Consume(u); });
        ql::Signal<>::AddListener(listeners.back());
    }
    UserUpdated payload{42, 1};
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload);
        ql::Signal<>::Dispatch(payload);
    }
    const std::int64_t allocations = ql::bench::AllocationsSoFar().calls - before;
    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    for (const auto& l : listeners)
        ql::Signal<>::RemoveListener(l);
}
BENCHMARK(BM_SignalDispatch8Listeners);

void BM_SignalBaselineStdFunction8Listeners(benchmark::State& state) {
    std::vector<std::function<void(UserUpdated)>> listeners;
    for (int i = 0; i < kListeners; ++i)
        listeners.emplace_back([](UserUpdated u) { Consume(u); });
    UserUpdated payload{42, 1};
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload);
        for (const auto& l : listeners)
            l(payload);
    }
    const std::int64_t allocations = ql::bench::AllocationsSoFar().calls - before;
    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SignalBaselineStdFunction8Listeners);

// Dispatch from several threads at once: the listener list is shared, so
// this shows what the readers' bookkeeping costs under contention.
void BM_SignalDispatch8ListenersThreaded(benchmark::State& state) {
    static std::vector<ql::SignalDelegate<UserUpdated>> listeners;
    if (state.thread_index() == 0) {
        for (int i = 0; i < kListeners; ++i) {
            listeners.emplace_back([](UserUpdated u) { Consume(u); });
            ql::Signal<>::AddListener(listeners.back());
        }
    }
    UserUpdated payload{42, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(payload);
        ql::Signal<>::Dispatch(payload);
    }
    if (state.thread_index() == 0) {
        for (const auto& l : listeners)
            ql::Signal<>::RemoveListener(l);
        listeners.clear();
    }
}
BENCHMARK(BM_SignalDispatch8ListenersThreaded)->Threads(1)->Threads(4);

}  // namespace
