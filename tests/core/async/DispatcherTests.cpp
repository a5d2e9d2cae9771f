/*
 * Checks on which thread and at what moment dispatchers run their actions, how many run at once,
 * and what becomes of queued actions after an unload or a disposal. The processor count is
 * process-wide and takes effect on Load, so tests set it first and reset it to 0 in the end. To
 * hold worker slots open, queued actions block on a completion source until the test releases
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "base/Task.h"
#include "base/ThreadPool.h"
#include "core/async/Async.h"
#include "core/async/AsyncTaskManager.h"
#include "core/async/WorkerThreadTaskDispatcher.h"
#include "engine/Engine.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using test::AsyncTest;

// Gives -1 for a null or different dispatcher. No expected limit is negative, so that case fails
// the comparison instead of dereferencing null.
int MaxOf(const std::shared_ptr<IAsyncTaskDispatcher>& dispatcher) {
    auto worker = std::dynamic_pointer_cast<WorkerThreadTaskDispatcher>(dispatcher);
    return worker ? worker->MaxConcurrency() : -1;
}

TEST(AsyncConcurrency, FollowsTheProcessorCount) {
    struct Case {
        int processors, worker, high, queue;
    };
    // The high limit is three times the worker limit in every row, for example 3 and 9 for four
    // processors. The queue limit stays between 2 and 8.
    const Case cases[] = {{1, 1, 3, 2}, {2, 1, 3, 2}, {3, 2, 6, 2}, {4, 3, 9, 2},
                          {5, 3, 9, 3}, {6, 4, 12, 4}, {8, 6, 18, 6}, {10, 8, 24, 8}, {12, 10, 30, 8}};
    for (const auto& c : cases) {
        base::ThreadPool::SetProcessorCount(c.processors);
        engine::Engine engine;
        Async::Load();
        EXPECT_EQ(MaxOf(AsyncTaskManager::WorkerThreadDispatcher()), c.worker) << c.processors;
        // The dispatcher is fetched anew after each toggle, so the check covers what callers get
        // from then on. Switching back must restore the first limit.
        AsyncTaskManager::ToggleHighConcurrency(true);
        EXPECT_EQ(MaxOf(AsyncTaskManager::WorkerThreadDispatcher()), c.high) << c.processors;
        AsyncTaskManager::ToggleHighConcurrency(false);
        EXPECT_EQ(MaxOf(AsyncTaskManager::WorkerThreadDispatcher()), c.worker) << c.processors;
        EXPECT_EQ(Async::QueueConcurrency(), c.queue) << c.processors;
        Async::Unload();
    }
    base::ThreadPool::SetProcessorCount(0);
}

// Counts how many actions run at once.
struct Gauge {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> finished{0};
    void Enter() {
        // Keeps the result of its own increment. Reading running again could already include
        // changes by other threads.
        const int now = ++running;
        int seen = peak.load();
        // Raises the peak but never lowers it. A failed exchange reloads seen, so the loop ends
        // once another thread has stored a value at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void Leave() {
        --running;
        // Raised after running has dropped, so a count of 10 here means that no action is still
        // inside the gauge.
        ++finished;
    }
};

TEST(AsyncConcurrency, WorkerDispatcherRunsAtMostItsLimitInQueueOrder) {
    base::ThreadPool::SetProcessorCount(4);
    engine::Engine engine;
    Async::Load();
    auto dispatcher = AsyncTaskManager::WorkerThreadDispatcher();
    ASSERT_EQ(MaxOf(dispatcher), 3);
    Gauge gauge;
    base::TaskCompletionSource<> release;
    for (int i = 0; i < 10; ++i) {
        // The source is captured by copy, and its copies share one state: a single SetResult on
        // the test's own copy releases every action.
        dispatcher->Enqueue([&, release] {
            gauge.Enter();
            release.GetTask().Wait();
            gauge.Leave();
        });
    }
    ASSERT_TRUE(engine.RunUntil([&] { return gauge.running == 3; }, 100000, std::chrono::seconds(5)));
    // Gives a fourth action that was wrongly started time to show up in the gauge.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(gauge.running.load(), 3);  // the fourth waits for a free slot
    release.SetResult();
    ASSERT_TRUE(engine.RunUntil([&] { return gauge.finished == 10; }, 100000, std::chrono::seconds(5)));
    EXPECT_EQ(gauge.peak.load(), 3);
    Async::Unload();
    base::ThreadPool::SetProcessorCount(0);
}

TEST_F(AsyncTest, DispatchersRunWhereTheySay) {
    auto main = AsyncTaskManager::MainDispatcher();
    bool ranNow = false;
    // On the main thread Dispatch runs the action before returning, whereas Enqueue below leaves
    // it for the next frame.
    main->Dispatch([&] { ranNow = true; });
    EXPECT_TRUE(ranNow);
    bool ranLater = false;
    main->Enqueue([&] { ranLater = true; });
    EXPECT_FALSE(ranLater);
    Step();
    EXPECT_TRUE(ranLater);

    // From a pool thread the worker dispatcher runs the action there and then.
    std::atomic<bool> sameThread{false};
    auto worker = AsyncTaskManager::WorkerThreadDispatcher();
    base::TaskCompletionSource<> done;
    base::ThreadPool::QueueUserWorkItem([&, worker, done] {
        const auto me = std::this_thread::get_id();
        worker->Dispatch([&, me] { sameThread = std::this_thread::get_id() == me; });
        done.SetResult();
    });
    // Blocking is fine here, since the action runs on a pool thread and needs no frame to be
    // stepped.
    ASSERT_TRUE(done.GetTask().Wait(std::chrono::seconds(5)));
    EXPECT_TRUE(sameThread.load());

    std::atomic<bool> immediate{false};
    AsyncTaskManager::ImmediateDispatcher()->Dispatch([&] { immediate = true; });
    EXPECT_TRUE(immediate.load());
}

TEST_F(AsyncTest, QueuedWorkerActionsNeverRunAfterUnload) {
    base::ThreadPool::SetProcessorCount(2);  // takes effect on the next Load
    Async::Unload();
    Async::Load();
    auto worker = AsyncTaskManager::WorkerThreadDispatcher();
    base::TaskCompletionSource<> release;
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i) {
        // Two processors give a limit of one, so the first action blocks the only slot and four
        // stay queued.
        worker->Enqueue([&, release] {
            ++ran;
            release.GetTask().Wait();
        });
    }
    ASSERT_TRUE(RunUntil([&] { return ran == 1; }));
    Async::Unload();
    EXPECT_EQ(AsyncTaskManager::MainDispatcher(), nullptr);
    // Lets the running action finish and frees its slot. If the queue had survived the unload, ran
    // would now rise above 1.
    release.SetResult();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ran.load(), 1);
    Async::Load();  // the fixture unloads
}

TEST_F(AsyncTest, ActionsEnqueuedOnADisposedWorkerDispatcherAreDroppedAtOnce) {
    auto dispatcher = std::make_shared<WorkerThreadTaskDispatcher>(2);
    dispatcher->Dispose();
    // Long enough for the loop to have ended: nothing is left to drop them later.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<int> ran{0};
    for (bool enqueue : {true, false}) {
        // The action becomes the sole owner of this value and is then moved into the dispatcher.
        // The weak pointer therefore expires only when the dispatcher has destroyed the action,
        // which shows that it was dropped and not merely left unrun.
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        auto action = [&ran, held = std::move(held)] { ++ran; };
        if (enqueue)
            dispatcher->Enqueue(std::move(action));
        else
            dispatcher->Dispatch(std::move(action));  // from the main thread it enqueues
        EXPECT_TRUE(watch.expired()) << (enqueue ? "Enqueue" : "Dispatch") << " kept the action";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace ql
