// Signal dispatch against the same work done without the bus: eight direct
// calls of the listeners' bodies, and eight std::function<void(const T&)>
// calls of them. Every variant runs the same out-of-line body on the same
// payload, so the differences are what the bus adds: the payload's passing,
// the listener's call and the readers' bookkeeping.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/MallocCounter.h"
#include "core/Signal.h"

namespace {

constexpr int kListeners = 8;

// A small value, a text too long for the small-string buffer, and a list:
// copying the last two allocates.
struct UserUpdated {
    std::int64_t userId;
    std::int32_t flags;
};
struct ChatMessageReceived {
    std::string text;
};
struct SpeakersUpdated {
    std::vector<std::int32_t> levels;
};

UserUpdated MakePayload(UserUpdated*) { return {42, 1}; }
ChatMessageReceived MakePayload(ChatMessageReceived*) {
    return {"a chat line that is longer than any small-string buffer"};
}
SpeakersUpdated MakePayload(SpeakersUpdated*) { return {std::vector<std::int32_t>(16, 7)}; }

// The bodies read the payload and write nothing shared, so threads that run
// them at once do not disturb each other.
void Use(const UserUpdated& s, std::int64_t id) { benchmark::DoNotOptimize(s.userId ^ s.flags ^ id); }
void Use(const ChatMessageReceived& s, std::int64_t id) {
    benchmark::DoNotOptimize(static_cast<std::int64_t>(s.text.size()) ^ s.text[0] ^ id);
}
void Use(const SpeakersUpdated& s, std::int64_t id) {
    benchmark::DoNotOptimize(static_cast<std::int64_t>(s.levels.size()) ^ s.levels[0] ^ id);
}

template <class T>
struct Receiver {
    std::int64_t id = 0;
    [[gnu::noinline]] void On(const T& s) { Use(s, id); }
};

template <class T>
std::vector<Receiver<T>> MakeReceivers() {
    std::vector<Receiver<T>> receivers(kListeners);
    for (int i = 0; i < kListeners; ++i)
        receivers[i].id = i;
    return receivers;
}

void ReportAllocations(benchmark::State& state, std::int64_t before) {
    const std::int64_t allocations = ql::bench::AllocationsSoFar().calls - before;
    state.counters["allocs_per_dispatch"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

template <class T>
void BM_DirectCalls(benchmark::State& state) {
    auto receivers = MakeReceivers<T>();
    const T payload = MakePayload(static_cast<T*>(nullptr));
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&payload);
        for (auto& r : receivers)
            r.On(payload);
    }
    ReportAllocations(state, before);
}

template <class T>
void BM_StdFunctionCalls(benchmark::State& state) {
    auto receivers = MakeReceivers<T>();
    std::vector<std::function<void(const T&)>> listeners;
    for (auto& r : receivers)
        listeners.emplace_back([p = &r](const T& s) { p->On(s); });
    const T payload = MakePayload(static_cast<T*>(nullptr));
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&payload);
        for (const auto& l : listeners)
            l(payload);
    }
    ReportAllocations(state, before);
}

template <class T>
void RunDispatch(benchmark::State& state, const std::vector<ql::SignalDelegate<T>>& listeners) {
    for (const auto& l : listeners)
        ql::Signal<>::AddListener(l);
    const T payload = MakePayload(static_cast<T*>(nullptr));
    ql::Signal<>::Dispatch(payload);  // a replaced list is freed by the first dispatch
    const std::int64_t before = ql::bench::AllocationsSoFar().calls;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&payload);
        ql::Signal<>::Dispatch(payload);
    }
    ReportAllocations(state, before);
    for (const auto& l : listeners)
        ql::Signal<>::RemoveListener(l);
}

template <class T>
void BM_SignalLambdaListeners(benchmark::State& state) {
    auto receivers = MakeReceivers<T>();
    std::vector<ql::SignalDelegate<T>> listeners;
    for (auto& r : receivers)
        listeners.emplace_back([p = &r](const T& s) { p->On(s); });
    RunDispatch(state, listeners);
}

template <class T>
void BM_SignalBoundMemberListeners(benchmark::State& state) {
    auto receivers = MakeReceivers<T>();
    std::vector<ql::SignalDelegate<T>> listeners;
    for (auto& r : receivers)
        listeners.push_back(ql::Bind(&r, &Receiver<T>::On));
    RunDispatch(state, listeners);
}

// The same methods named at compile time: the thunk calls them directly.
template <class T>
void BM_SignalKnownMemberListeners(benchmark::State& state) {
    auto receivers = MakeReceivers<T>();
    std::vector<ql::SignalDelegate<T>> listeners;
    for (auto& r : receivers)
        listeners.push_back(ql::Bind<&Receiver<T>::On>(&r));
    RunDispatch(state, listeners);
}

BENCHMARK_TEMPLATE(BM_DirectCalls, UserUpdated);
BENCHMARK_TEMPLATE(BM_StdFunctionCalls, UserUpdated);
BENCHMARK_TEMPLATE(BM_SignalLambdaListeners, UserUpdated);
BENCHMARK_TEMPLATE(BM_SignalBoundMemberListeners, UserUpdated);
BENCHMARK_TEMPLATE(BM_SignalKnownMemberListeners, UserUpdated);
BENCHMARK_TEMPLATE(BM_DirectCalls, ChatMessageReceived);
BENCHMARK_TEMPLATE(BM_StdFunctionCalls, ChatMessageReceived);
BENCHMARK_TEMPLATE(BM_SignalLambdaListeners, ChatMessageReceived);
BENCHMARK_TEMPLATE(BM_SignalBoundMemberListeners, ChatMessageReceived);
BENCHMARK_TEMPLATE(BM_SignalKnownMemberListeners, ChatMessageReceived);
BENCHMARK_TEMPLATE(BM_DirectCalls, SpeakersUpdated);
BENCHMARK_TEMPLATE(BM_StdFunctionCalls, SpeakersUpdated);
BENCHMARK_TEMPLATE(BM_SignalLambdaListeners, SpeakersUpdated);
BENCHMARK_TEMPLATE(BM_SignalBoundMemberListeners, SpeakersUpdated);
BENCHMARK_TEMPLATE(BM_SignalKnownMemberListeners, SpeakersUpdated);

// Dispatch from several threads at once. The listener list is shared, so
// this shows what the readers' bookkeeping costs under contention; the
// baseline makes the same eight calls per dispatch on every thread, each
// with receivers of its own and nothing shared. Times are CPU time per
// dispatch: a bus that scales keeps them flat as threads are added.
struct RoomCountsChanged {
    std::int64_t userId;
    std::int32_t flags;
};
void Use(const RoomCountsChanged& s, std::int64_t id) { benchmark::DoNotOptimize(s.userId ^ s.flags ^ id); }

void BM_SignalThreadedBoundMemberListeners(benchmark::State& state) {
    static std::vector<Receiver<RoomCountsChanged>> receivers;
    if (state.thread_index() == 0) {
        receivers = MakeReceivers<RoomCountsChanged>();
        for (auto& r : receivers)
            ql::Signal<>::AddListener(ql::Bind(&r, &Receiver<RoomCountsChanged>::On));
    }
    const RoomCountsChanged payload{42, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&payload);
        ql::Signal<>::Dispatch(payload);
    }
    if (state.thread_index() == 0) {
        for (auto& r : receivers)
            ql::Signal<>::RemoveListener(ql::Bind(&r, &Receiver<RoomCountsChanged>::On));
    }
}
BENCHMARK(BM_SignalThreadedBoundMemberListeners)->Threads(1)->Threads(2)->Threads(4);

void BM_StdFunctionThreadedCalls(benchmark::State& state) {
    auto receivers = MakeReceivers<RoomCountsChanged>();
    std::vector<std::function<void(const RoomCountsChanged&)>> listeners;
    for (auto& r : receivers)
        listeners.emplace_back([p = &r](const RoomCountsChanged& s) { p->On(s); });
    const RoomCountsChanged payload{42, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&payload);
        for (const auto& l : listeners)
            l(payload);
    }
}
BENCHMARK(BM_StdFunctionThreadedCalls)->Threads(1)->Threads(2)->Threads(4);

}  // namespace
