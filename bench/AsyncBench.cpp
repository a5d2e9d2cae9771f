// Handing work over: the main thread's post-and-drain round trip against
// plain mutex-guarded queues of std::function that keep their storage
// between drains, by the size of what the work captures; the same through
// the main-thread dispatcher and the thread pool; a task continuation; and
// the start-to-end cost of a context.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/QueueSynchronizationContext.h"
#include "base/Task.h"
#include "base/ThreadPool.h"
#include "bench/support/MallocCounter.h"
#include "core/async/Async.h"
#include "core/async/AsyncTaskManager.h"
#include "core/async/IAsyncTaskDispatcher.h"
#include "engine/Engine.h"

namespace {

// What a piece of work carries beside its pointer: N bytes it adds up.
template <std::size_t N>
struct Data {
    std::array<unsigned char, N> bytes;
    void Fill(unsigned char b) { bytes.fill(b); }
    long Sum() const {
        long s = 0;
        for (unsigned char b : bytes) s += b;
        return s;
    }
};
template <>
struct Data<0> {
    void Fill(unsigned char) {}
    long Sum() const { return 1; }
};

// Work whose closure is exactly Bytes bytes: a pointer to the sum and
// Bytes - 8 bytes of data it adds up, so none of the capture is dead.
template <std::size_t Bytes>
struct Work {
    static_assert(Bytes >= sizeof(long*));
    long* sum;
    [[no_unique_address]] Data<Bytes - sizeof(long*)> data;

    void operator()() const { *sum += data.Sum(); }
};

template <std::size_t Bytes>
Work<Bytes> MakeWork(long* sum, int i) {
    static_assert(sizeof(Work<Bytes>) == Bytes);
    Work<Bytes> w{sum, {}};
    w.data.Fill(static_cast<unsigned char>(i));
    return w;
}

void Finish(benchmark::State& state, const ql::bench::AllocationScope& allocations, int batch, long sum) {
    benchmark::DoNotOptimize(sum);
    const auto items = state.iterations() * batch;
    state.SetItemsProcessed(items);
    allocations.Report(state, static_cast<double>(items));
}

// Posts a batch and drains it on the same thread, as the main thread does
// with what it posts to itself in a frame.
template <std::size_t Bytes>
void PostAndDrain(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    ql::base::QueueSynchronizationContext context;
    long sum = 0;
    for (int i = 0; i < batch; ++i) context.Post(MakeWork<Bytes>(&sum, i));  // the queues reach their size
    context.Drain();
    ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) context.Post(MakeWork<Bytes>(&sum, i));
        context.Drain();
    }
    Finish(state, allocations, batch, sum);
}

// The baselines do the same work with the least a thread-safe queue of
// callbacks needs, each keeping its storage between drains as the context
// does, so what differs is how a callback is held.

// A deque kept for the life of the queue, drained under the lock item by
// item and run outside it.
template <std::size_t Bytes>
void MutexDequeBaseline(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    long sum = 0;
    const auto round = [&] {
        for (int i = 0; i < batch; ++i) {
            std::lock_guard lock(mutex);
            queue.emplace_back(MakeWork<Bytes>(&sum, i));
        }
        std::size_t count;
        {
            std::lock_guard lock(mutex);
            count = queue.size();
        }
        // Only what was queued when the drain began runs.
        for (std::size_t n = 0; n < count; ++n) {
            std::function<void()> item;
            {
                std::lock_guard lock(mutex);
                item = std::move(queue.front());
                queue.pop_front();
            }
            item();
        }
    };
    round();
    ql::bench::AllocationScope allocations;
    for (auto _ : state) round();
    Finish(state, allocations, batch, sum);
}

// Two vectors swapped under the lock, the way a double-buffered queue does.
template <std::size_t Bytes>
void MutexVectorSwapBaseline(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::vector<std::function<void()>> draining;
    long sum = 0;
    const auto round = [&] {
        for (int i = 0; i < batch; ++i) {
            std::lock_guard lock(mutex);
            queue.emplace_back(MakeWork<Bytes>(&sum, i));
        }
        {
            std::lock_guard lock(mutex);
            draining.swap(queue);
        }
        for (auto& item : draining) item();
        draining.clear();
    };
    round();
    ql::bench::AllocationScope allocations;
    for (auto _ : state) round();
    Finish(state, allocations, batch, sum);
}

#define QL_POST_BENCH(name)                                                        \
    BENCHMARK_TEMPLATE(name, 8)->Arg(1)->Arg(64)->ArgName("batch");                \
    BENCHMARK_TEMPLATE(name, 24)->Arg(1)->Arg(64)->ArgName("batch");               \
    BENCHMARK_TEMPLATE(name, 48)->Arg(1)->Arg(64)->ArgName("batch");               \
    BENCHMARK_TEMPLATE(name, 64)->Arg(1)->Arg(64)->ArgName("batch");               \
    BENCHMARK_TEMPLATE(name, 80)->Arg(1)->Arg(64)->ArgName("batch")

QL_POST_BENCH(PostAndDrain);
QL_POST_BENCH(MutexDequeBaseline);
QL_POST_BENCH(MutexVectorSwapBaseline);

// The main-thread dispatcher's Enqueue, drained like a frame drains it.
template <std::size_t Bytes>
void MainDispatcherEnqueue(benchmark::State& state) {
    const int batch = 64;
    ql::engine::Engine engine;
    ql::Async::Load();  // records this engine's context as the main one
    auto dispatcher = ql::AsyncTaskManager::MainDispatcher();
    long sum = 0;
    for (int i = 0; i < batch; ++i) dispatcher->Enqueue(MakeWork<Bytes>(&sum, i));
    engine.MainContext()->Drain();
    {
        ql::bench::AllocationScope allocations;
        for (auto _ : state) {
            for (int i = 0; i < batch; ++i) dispatcher->Enqueue(MakeWork<Bytes>(&sum, i));
            engine.MainContext()->Drain();
        }
        Finish(state, allocations, batch, sum);
    }
    dispatcher.reset();
    ql::Async::Unload();
}
BENCHMARK_TEMPLATE(MainDispatcherEnqueue, 8);
BENCHMARK_TEMPLATE(MainDispatcherEnqueue, 48);
BENCHMARK_TEMPLATE(MainDispatcherEnqueue, 80);

// Queues a batch to the pool and waits until it has run. The count of
// allocations includes the pool's own deque blocks.
template <std::size_t Bytes>
void ThreadPoolQueue(benchmark::State& state) {
    const int batch = 64;
    std::atomic<int> done{0};
    struct Item {
        Work<Bytes - sizeof(std::atomic<int>*)> work;
        std::atomic<int>* done;
        void operator()() {
            work();
            done->fetch_add(1, std::memory_order_release);
        }
    };
    static_assert(sizeof(Item) == Bytes);
    std::vector<long> sums(batch);  // one per item: pool threads run them at once
    const auto round = [&] {
        done.store(0, std::memory_order_relaxed);
        for (int i = 0; i < batch; ++i)
            ql::base::ThreadPool::QueueUserWorkItem(
                Item{MakeWork<Bytes - sizeof(std::atomic<int>*)>(&sums[i], i), &done});
        while (done.load(std::memory_order_acquire) != batch) std::this_thread::yield();
    };
    for (int i = 0; i < 10; ++i) round();
    ql::bench::AllocationScope allocations;
    for (auto _ : state) round();
    long sum = 0;
    for (long s : sums) sum += s;
    Finish(state, allocations, batch, sum);
}
BENCHMARK_TEMPLATE(ThreadPoolQueue, 24);
BENCHMARK_TEMPLATE(ThreadPoolQueue, 48);
BENCHMARK_TEMPLATE(ThreadPoolQueue, 80);

// A callback attached to a pending task and run when it completes. What a
// task and its source cost themselves is the same in every row; the rows
// differ by the callback's capture.
template <std::size_t Bytes>
void TaskContinuation(benchmark::State& state) {
    long sum = 0;
    ql::bench::AllocationScope allocations;
    for (auto _ : state) {
        ql::base::TaskCompletionSource<> source;
        source.GetTask().OnCompleted(MakeWork<Bytes>(&sum, 1));
        source.SetResult();
    }
    Finish(state, allocations, 1, sum);
}
BENCHMARK_TEMPLATE(TaskContinuation, 8);
BENCHMARK_TEMPLATE(TaskContinuation, 48);
BENCHMARK_TEMPLATE(TaskContinuation, 80);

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
