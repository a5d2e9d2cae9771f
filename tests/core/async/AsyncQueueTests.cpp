/*
 * Checks a queue that spreads asynchronous work over two workers: start order, cancellation,
 * failure, refusal, disposal and the text dump. Queue tests mostly enqueue through a fixture
 * helper that runs in a context of its own and writes the outcome to a string, which stays empty
 * until the enqueue has ended; tests therefore wait for strings to fill. Blocking work parks on a
 * gate, so a test can hold both workers while it lines up waiting items and then let them go. The
 * wait and run counters are shared with the queue and serve both as points to wait for and as
 * expectations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Tasks.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncQueue.h"
#include "core/async/AsyncStats.h"
#include "core/async/FunctionWorker.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using base::Task;
using base::TaskCompletionSource;
using test::AsyncTest;
using Ctx = AsyncContext::Ptr;
using Queue = AsyncQueue<FunctionWorker, FunctionWorker::Work>;

// Records the order in which queued work starts.
struct StartLog {
    std::mutex mutex;
    std::vector<std::string> started;
    // Called from inside queued work while the test may be polling Get, so both take the mutex.
    void Add(const std::string& name) {
        std::lock_guard lock(mutex);
        started.push_back(name);
    }
    // The first `concurrent` entries started at the same time on different
    // workers, so their order is not defined: they come back sorted.
    std::vector<std::string> Get(std::size_t concurrent = 0) {
        std::lock_guard lock(mutex);
        auto copy = started;
        // The clamp keeps the sorted range inside a log shorter than concurrent. With concurrent
        // 2, {B, A, high} comes back as {A, B, high}; entries after the second keep their order.
        std::sort(copy.begin(), copy.begin() + std::min(concurrent, copy.size()));
        return copy;
    }
};

// Logs before it waits, so an entry in the log proves that the work holds a worker. The test ends
// the work through its own copy of the gate, so the copies must share one state.
FunctionWorker::Work Blocking(StartLog* log, std::string name, TaskCompletionSource<> gate) {
    // The coroutine reads its captures through the lambda object, which must therefore live until
    // the task has ended.
    return [log, name, gate]() -> Task<> {
        log->Add(name);
        co_await gate.GetTask();
    };
}

// Ends without suspending. The co_return is what makes the lambda a coroutine; without it the body
// would return no task.
FunctionWorker::Work Quick(StartLog* log, std::string name) {
    return [log, name]() -> Task<> {
        log->Add(name);
        co_return;
    };
}

class AsyncQueueTest : public AsyncTest {
protected:
    void SetUp() override {
        AsyncTest::SetUp();
        // Two workers, so two blocking items fill the queue and later ones have to wait. The queue
        // gets the addresses of the counters, which must outlive it.
        queue = std::make_unique<Queue>(2, &waits, &runs);
    }
    void TearDown() override {
        // The queue goes before the base fixture is torn down, and before the counters it points
        // to.
        queue.reset();
        AsyncTest::TearDown();
    }

    // Enqueues from a context of its own; returns that context and fills *result.
    Ctx Enqueue(FunctionWorker::Work work, AsyncPriority priority, std::string* result) {
        // The outcome is written through the pointer when the enqueue ends, so the caller's string
        // must live until then. The cancel handler comes before the general one, so a cancellation
        // is not reported as a failure.
        return Async::Run([this, work, priority, result](Ctx) -> Task<> {
            try {
                co_await queue->EnqueueAsync(work, priority);
                *result = "ok";
            } catch (const AsyncCancelException&) {
                *result = "cancelled";
            } catch (const std::exception& e) {
                *result = std::string("failed: ") + e.what();
            }
        });
    }

    ProfilerCounter waits{"Test", "Queue Wait", "count"};
    ProfilerCounter runs{"Test", "Queue Run", "count"};
    std::unique_ptr<Queue> queue;
    StartLog log;
};

TEST_F(AsyncQueueTest, FreedWorkersTakeHighPriorityFirstThenEnqueueOrder) {
    TaskCompletionSource<> gateA, gateB;
    std::string ra, rb, rl, rd1, rd2, rh;
    Enqueue(Blocking(&log, "A", gateA), AsyncPriority::Default, &ra);
    Enqueue(Blocking(&log, "B", gateB), AsyncPriority::Default, &rb);
    // Both workers must be taken before more is enqueued, or a later item could start at once and
    // skip the ordering under test.
    ASSERT_TRUE(RunUntil([&] { return log.Get().size() == 2; }));
    Enqueue(Quick(&log, "low"), AsyncPriority::Low, &rl);
    Enqueue(Quick(&log, "default1"), AsyncPriority::Default, &rd1);
    Enqueue(Quick(&log, "default2"), AsyncPriority::Default, &rd2);
    Enqueue(Quick(&log, "high"), AsyncPriority::High, &rh);
    // The gate opens only when all four items wait; otherwise "high" might arrive after a lower
    // item had been taken.
    ASSERT_TRUE(RunUntil([&] { return waits.Value() == 4; }));
    EXPECT_EQ(runs.Value(), 2);
    gateA.SetResult();
    // B still holds its worker, so the one freed by A runs all four in turn. "low" comes last, so
    // its result means the others have started.
    ASSERT_TRUE(RunUntil([&] { return !rl.empty(); }));
    EXPECT_EQ(log.Get(2), (std::vector<std::string>{"A", "B", "high", "default1", "default2", "low"}));
    EXPECT_EQ(ra, "ok");
    gateB.SetResult();
    ASSERT_TRUE(RunUntil([&] { return !rb.empty(); }));
    EXPECT_EQ(waits.Value(), 0);
    // Waited for, not expected at once, as the run count may drop after the enqueuer has its
    // result.
    ASSERT_TRUE(RunUntil([&] { return runs.Value() == 0; }));
}

TEST_F(AsyncQueueTest, CancellingAWaitingItemRemovesItAtOnce) {
    TaskCompletionSource<> gateA, gateB;
    std::string ra, rb, r1, r2, r3;
    Enqueue(Blocking(&log, "A", gateA), AsyncPriority::Default, &ra);
    Enqueue(Blocking(&log, "B", gateB), AsyncPriority::Default, &rb);
    ASSERT_TRUE(RunUntil([&] { return log.Get().size() == 2; }));
    Enqueue(Quick(&log, "1"), AsyncPriority::Default, &r1);
    auto second = Enqueue(Quick(&log, "2"), AsyncPriority::Default, &r2);
    Enqueue(Quick(&log, "3"), AsyncPriority::Default, &r3);
    ASSERT_TRUE(RunUntil([&] { return waits.Value() == 3; }));
    second->Cancel();
    // Both gates are still closed here, so the cancellation has to end the enqueue without a
    // worker coming free.
    ASSERT_TRUE(RunUntil([&] { return !r2.empty(); }));
    EXPECT_EQ(r2, "cancelled");
    EXPECT_EQ(waits.Value(), 2);
    gateA.SetResult();  // one worker frees: the remaining items run one after the other
    ASSERT_TRUE(RunUntil([&] { return !r1.empty() && !r3.empty(); }));
    gateB.SetResult();
    ASSERT_TRUE(RunUntil([&] { return !rb.empty(); }));
    EXPECT_EQ(log.Get(2), (std::vector<std::string>{"A", "B", "1", "3"}));
}

TEST_F(AsyncQueueTest, RunningItemOfACancelledContextFailsEvenThoughItsWorkSucceeds) {
    TaskCompletionSource<> gate;
    std::string result;
    bool workFinished = false;
    auto ctx = Enqueue(
        [&, gate]() -> Task<> {
            log.Add("running");
            co_await gate.GetTask();
            workFinished = true;
        },
        AsyncPriority::Default, &result);
    // The log entry shows that the item has started, so the cancellation below meets running work
    // and not a waiting item.
    ASSERT_TRUE(RunUntil([&] { return log.Get().size() == 1; }));
    ctx->Cancel();
    Step(3);
    EXPECT_FALSE(workFinished);  // the queue does not stop started work
    gate.SetResult();
    ASSERT_TRUE(RunUntil([&] { return !result.empty(); }));
    EXPECT_TRUE(workFinished);
    EXPECT_EQ(result, "cancelled");
}

TEST_F(AsyncQueueTest, FailingWorkFailsItsEnqueueAndTheWorkerIsReused) {
    std::string failed, later1, later2, later3;
    // The co_return is not reached, but it makes the lambda a coroutine, so the exception is
    // stored in the returned task and does not leave the call itself.
    Enqueue([]() -> Task<> { throw base::FormatException("broken item"); co_return; }, AsyncPriority::Default,
            &failed);
    Enqueue(Quick(&log, "1"), AsyncPriority::Default, &later1);
    Enqueue(Quick(&log, "2"), AsyncPriority::Default, &later2);
    Enqueue(Quick(&log, "3"), AsyncPriority::Default, &later3);
    // Four items on two workers can all end only if workers take another item after their first.
    ASSERT_TRUE(RunUntil([&] { return !failed.empty() && !later1.empty() && !later2.empty() && !later3.empty(); }));
    EXPECT_EQ(failed, "failed: broken item");
    EXPECT_EQ(later3, "ok");
}

TEST_F(AsyncQueueTest, EnqueueRefusalsLeaveTheWaitCountAlone) {
    std::string fromCancelled, badPriority;
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        // The context cancels itself first, so the enqueue starts out in a cancelled context.
        ctx->Cancel();
        try {
            co_await queue->EnqueueAsync(Quick(&log, "x"), AsyncPriority::Default);
        } catch (const AsyncCancelException&) {
            fromCancelled = "cancelled";
        }
    });
    auto other = Async::Run([&](Ctx) -> Task<> {
        try {
            co_await queue->EnqueueAsync(Quick(&log, "y"), static_cast<AsyncPriority>(3));
        } catch (const base::ArgumentOutOfRangeException&) {
            badPriority = "refused";
        }
    });
    // Waits for the contexts, not the strings: an enqueue that was wrongly accepted then shows as
    // an empty string.
    ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted() && other->IsCompleted(); }));
    EXPECT_EQ(fromCancelled, "cancelled");
    EXPECT_EQ(badPriority, "refused");
    EXPECT_EQ(waits.Value(), 0);
    EXPECT_TRUE(log.Get().empty());
}

TEST_F(AsyncQueueTest, DisposeFailsWaitingItemsAndLetsRunningOnesFinish) {
    TaskCompletionSource<> gateA, gateB;
    std::string ra, rb, r1, r2, r3;
    Enqueue(Blocking(&log, "A", gateA), AsyncPriority::Default, &ra);
    Enqueue(Blocking(&log, "B", gateB), AsyncPriority::Default, &rb);
    ASSERT_TRUE(RunUntil([&] { return log.Get().size() == 2; }));
    // One item per priority, so disposal has to clear each level and not just the next one in
    // line.
    Enqueue(Quick(&log, "1"), AsyncPriority::Low, &r1);
    Enqueue(Quick(&log, "2"), AsyncPriority::Default, &r2);
    Enqueue(Quick(&log, "3"), AsyncPriority::High, &r3);
    ASSERT_TRUE(RunUntil([&] { return waits.Value() == 3; }));
    queue->Dispose();
    ASSERT_TRUE(RunUntil([&] { return !r1.empty() && !r2.empty() && !r3.empty(); }));
    EXPECT_EQ(r1, "cancelled");
    EXPECT_EQ(r2, "cancelled");
    EXPECT_EQ(r3, "cancelled");
    gateA.SetResult();
    gateB.SetResult();
    ASSERT_TRUE(RunUntil([&] { return !ra.empty() && !rb.empty(); }));
    EXPECT_EQ(ra, "ok");
    EXPECT_EQ(rb, "ok");
}

TEST_F(AsyncQueueTest, DebugDumpShowsCountsAndBusyWorkersOnly) {
    EXPECT_EQ(queue->DebugDump(), "Wait Count: (0)\nRun Count: (0)\nWorkers:\n");
    TaskCompletionSource<> gate;
    std::string result;
    Enqueue(Blocking(&log, "A", gate), AsyncPriority::Default, &result);
    ASSERT_TRUE(RunUntil([&] { return log.Get().size() == 1; }));
    const std::string dump = queue->DebugDump();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dump.rfind("Wait Count: (0)\nRun Count: (1)\nWorkers:\n  - ", 0), 0u) << dump;
    // The work is a lambda, and its function name is operator().
    EXPECT_NE(dump.find(": operator()\n"), std::string::npos) << dump;
    gate.SetResult();
    // The context writes to the local string, so the test must not return before that has
    // happened.
    ASSERT_TRUE(RunUntil([&] { return !result.empty(); }));
}

TEST_F(AsyncTest, QueuedWorkRunsInTheEnqueuersContext) {
    Ctx seen;
    Ctx enqueuer;
    bool done = false;
    enqueuer = Async::Run([&](Ctx) -> Task<> {
        co_await Async::RunQueuedAsync([&]() -> Task<> {
            seen = AsyncContext::Current();
            co_return;
        });
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(seen, enqueuer);
    // The prefix stops before the run number, which may not have dropped back yet.
    EXPECT_EQ(Async::DebugDump().rfind("Wait Count: (0)\nRun Count: (", 0), 0u);
}

}  // namespace
}  // namespace ql
