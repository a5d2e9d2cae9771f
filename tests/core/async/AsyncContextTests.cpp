/*
 * Tests asynchronous contexts: a function started on the main thread or on a pool thread gets a
 * context that it uses to wait, switch threads and notice cancellation. The test thread acts as
 * the main thread and advances frames through the fixture, so main-thread work moves on only when
 * a test steps. The tests cover start order, cancellation before, during and after a run,
 * exceptions passed to the uncaught handlers, and counters that must return to their earlier
 * values once contexts are released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/Exceptions.h"
#include "base/Tasks.h"
#include "base/ThreadPool.h"
#include "core/Log.h"
#include "core/async/Async.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncStats.h"
#include "core/async/UncaughtExceptions.h"
#include "engine/Debug.h"
#include "engine/Profiler.h"
#include "engine/Time.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using base::Task;
using test::AsyncTest;
using Ctx = AsyncContext::Ptr;

TEST_F(AsyncTest, IdsRiseByOneOnAnyThread) {
    // Zero means "has not run yet" to the wait below, which works because a context's id is never
    // 0 here. The values are atomic since second is written on a pool thread.
    std::atomic<int> first{0}, second{0}, third{0};
    auto a = Async::Run([&](Ctx ctx) -> Task<> { first = ctx->Id(); co_return; });
    auto b = Async::RunInThread([&](Ctx ctx) -> Task<> { second = ctx->Id(); co_return; });
    auto c = Async::Run([&](Ctx ctx) -> Task<> { third = ctx->Id(); co_return; });
    ASSERT_TRUE(RunUntil([&] { return first && second && third; }));
    // Ids are given out at the call, not when the function starts, so they follow the order of the
    // three calls whichever body runs first.
    EXPECT_EQ(b->Id(), a->Id() + 1);
    EXPECT_EQ(c->Id(), a->Id() + 2);
    EXPECT_EQ(first.load(), a->Id());
    EXPECT_EQ(second.load(), b->Id());
}

TEST_F(AsyncTest, RunStartsOnALaterMainThreadTurn) {
    bool ran = false;
    std::thread::id where;
    auto ctx = Async::Run([&](Ctx) -> Task<> {
        ran = true;
        where = std::this_thread::get_id();
        co_return;
    });
    // Run returns before the function has begun. The caller can therefore store the context, or
    // cancel it, before the body sees it.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(ctx->IsCompleted());
    Step();
    EXPECT_TRUE(ran);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_TRUE(ctx->IsCompleted());
}

TEST_F(AsyncTest, CancelledInTheSameTurnNeverCallsTheFunctionAndStaysCancelled) {
    bool ran = false;
    // The counter is shared by the whole process, so the tests compare against a starting value
    // instead of 0.
    const auto cancelsBefore = AsyncStats::CancelCount.Value();
    auto ctx = Async::Run([&](Ctx) -> Task<> {
        ran = true;
        co_return;
    });
    // No frame has been stepped since Run, so the body cannot have started; cancelling now means
    // that it never will.
    ctx->Cancel();
    EXPECT_EQ(AsyncStats::CancelCount.Value(), cancelsBefore + 1);
    ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ctx->IsCancelled());
    EXPECT_FALSE(ctx->CancellationToken().CanBeCanceled());
    // The counter tracks cancelled contexts that are not yet released: it rose by 1 at Cancel and
    // falls back when the context ends. IsCancelled stays true all the same.
    EXPECT_EQ(AsyncStats::CancelCount.Value(), cancelsBefore);
    ctx->Cancel();  // a released context ignores it
    EXPECT_EQ(AsyncStats::CancelCount.Value(), cancelsBefore);
}

TEST_F(AsyncTest, OrdinaryExceptionEndsTheContextAndReachesHandlersOnTheMainThread) {
    std::thread::id handledOn;
    std::string message;
    // Kept in a variable so that the same handler can be passed to RemoveHandler later. It
    // captures locals and must not stay registered after the test.
    UncaughtExceptionHandler<base::FormatException> handler = [&](const base::FormatException& e) {
        handledOn = std::this_thread::get_id();
        message = e.Message();
        return true;
    };
    UncaughtExceptions::AddHandler<base::FormatException>(handler);
    auto ctx = Async::RunInThread([](Ctx) -> Task<> {
        // The await makes the exception surface after the function has been suspended on a worker,
        // not during its first synchronous stretch.
        co_await base::Delay(1);
        throw base::FormatException("bad input");
    });
    ASSERT_TRUE(RunUntil([&] { return !message.empty(); }));
    // The exception was thrown on a pool thread but the handler ran here, so handlers may touch
    // main-thread state without locking.
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(message, "bad input");
    EXPECT_TRUE(ctx->IsCompleted());
    // An ended context no longer holds a task for its run, not even a faulted one.
    EXPECT_TRUE(ctx->RunTask().IsValid() == false);
    UncaughtExceptions::RemoveHandler<base::FormatException>(handler);

    engine::LogRecorder log;
    auto unhandled = Async::Run([](Ctx) -> Task<> {
        throw base::IOException("nobody takes it");
        // Never reached, but needed: without a co_ keyword the lambda would be a plain function
        // that throws when called, not a coroutine whose task carries the exception.
        co_return;
    });
    // No handler is registered for IOException here, so the exception ends up in the engine log.
    ASSERT_TRUE(RunUntil([&] { return !log.Messages(engine::LogType::Exception).empty(); }));
    EXPECT_NE(log.Messages(engine::LogType::Exception).front().find("nobody takes it"), std::string::npos);
}

TEST_F(AsyncTest, DelayCancelledMidwayThrowsAtCancelTime) {
    std::chrono::steady_clock::time_point thrownAt;
    bool sawCancel = false, finished = false;
    const auto start = std::chrono::steady_clock::now();
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        try {
            // The context's own delay is cut short by Cancel and throws at the await. The catch
            // lets the body go on and finish normally.
            co_await ctx->Delay(500);
        } catch (const AsyncCancelException&) {
            sawCancel = true;
            thrownAt = std::chrono::steady_clock::now();
        }
        finished = true;
    });
    // Cancels from another thread after about 100 ms, well inside the 500 ms delay. Capturing ctx
    // by value keeps the context alive for this worker.
    auto canceller = Async::RunInThread([ctx](Ctx self) -> Task<> {
        co_await base::Delay(100);
        ctx->Cancel();
        (void)self;
    });
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    EXPECT_TRUE(sawCancel);
    const auto elapsed = thrownAt - start;
    // The lower bound leaves 10 ms of slack for timers. The upper one stays below 500 ms, so
    // passing it proves that the delay did not run to its end.
    EXPECT_GE(elapsed, std::chrono::milliseconds(90));
    EXPECT_LT(elapsed, std::chrono::milliseconds(450));
}

TEST_F(AsyncTest, YieldOnTheMainThreadResumesNextFrameAndOnAWorkerAtOnce) {
    int frameBefore = -1, frameAfter = -1;
    auto main = Async::Run([&](Ctx ctx) -> Task<> {
        frameBefore = engine::Time::FrameCount();
        co_await ctx->Yield();
        frameAfter = engine::Time::FrameCount();
    });
    ASSERT_TRUE(RunUntil([&] { return frameAfter >= 0; }));
    // Exactly one frame later: a yield neither resumes within the same frame nor skips one.
    EXPECT_EQ(frameAfter, frameBefore + 1);

    // Atomic because the worker sets it while the test thread polls it.
    std::atomic<bool> done{false};
    auto worker = Async::RunInThread([&](Ctx ctx) -> Task<> {
        co_await ctx->Yield();
        co_await ctx->Yield();
        co_await ctx->Yield();
        done = true;
    });
    // No frame is stepped: a worker's yields never wait for one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
}

TEST_F(AsyncTest, WaitForRenderFramesCountsRenderedFramesAndZeroDoesNotYield) {
    bool zeroDone = false;
    int start = -1, end = -1;
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        // The task is inspected before any await. It is complete as soon as it is returned, so
        // waiting for 0 frames costs no frame.
        Task<> zero = ctx->WaitForRenderFrames(0);
        zeroDone = zero.IsCompleted();
        // Read directly before the wait, so the difference to end is the wait's own 3 frames.
        start = engine::Time::RenderedFrameCount();
        co_await ctx->WaitForRenderFrames(3);
        end = engine::Time::RenderedFrameCount();
    });
    ASSERT_TRUE(RunUntil([&] { return end >= 0; }));
    EXPECT_TRUE(zeroDone);
    EXPECT_EQ(end, start + 3);
}

TEST_F(AsyncTest, WaitOnSelfIsRefusedAndOnAnEndedContextReturns) {
    std::string error;
    bool waitedEnded = false;
    auto ended = Async::Run([](Ctx) -> Task<> { co_return; });
    ASSERT_TRUE(RunUntil([&] { return ended->IsCompleted(); }));
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        try {
            // A context completes when its function returns, and the function would be waiting for
            // just that. The call throws instead of hanging forever.
            co_await AsyncContext::Wait(ctx);
        } catch (const base::InvalidOperationException& e) {
            error = e.Message();
        }
        Task<> w = AsyncContext::Wait(ended);
        // Waiting on an ended context gives a task that has already succeeded, so the await below
        // does not suspend.
        waitedEnded = w.IsCompletedSuccessfully();
        co_await w;
    });
    ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
    EXPECT_EQ(error, "Cannot wait on self");
    EXPECT_TRUE(waitedEnded);
}

TEST_F(AsyncTest, WaitOnATaskIsCutShortByCancellationWhileTheTaskGoesOn) {
    // Nothing completes this source, so cancellation is the one thing that can end the wait.
    base::TaskCompletionSource<> longTask;
    bool cancelled = false;
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        try {
            co_await ctx->Wait(longTask.GetTask());
        } catch (const AsyncCancelException&) {
            cancelled = true;
        }
    });
    // Lets the body reach its wait. A context cancelled before its first turn never runs, and
    // cancelled would stay false.
    Step(2);
    ctx->Cancel();
    ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
    EXPECT_TRUE(cancelled);
    // Wait gives up waiting but leaves the task itself alone, so other users of the task are not
    // affected.
    EXPECT_FALSE(longTask.GetTask().IsCompleted());

    std::string rethrown;
    auto faulted = Async::Run([&](Ctx ctx) -> Task<> {
        try {
            // A faulted task passes its own exception on with its type unchanged, so the caller
            // can catch it as if it had awaited the task directly.
            co_await ctx->Wait(Task<>::FromException(std::make_exception_ptr(base::FormatException("inner"))));
        } catch (const base::FormatException& e) {
            rethrown = e.Message();
        }
        co_await ctx->Wait(Task<>::FromCanceled());  // a cancelled task passes silently
    });
    ASSERT_TRUE(RunUntil([&] { return faulted->IsCompleted(); }));
    EXPECT_EQ(rethrown, "inner");
}

TEST_F(AsyncTest, CurrentFollowsTheRunAcrossThreadHops) {
    std::vector<bool> same;
    std::vector<bool> onMain;
    auto ctx = Async::Run([&](Ctx ctx) -> Task<> {
        same.push_back(AsyncContext::Current() == ctx);
        co_await ctx->SwitchToWorkerThread();
        same.push_back(AsyncContext::Current() == ctx);
        onMain.push_back(Async::IsMainThread());
        // This delay knows nothing of the context, yet Current is still right after it. The
        // association follows the coroutine through ordinary awaits as well as the context's own.
        co_await base::Delay(5);
        same.push_back(AsyncContext::Current() == ctx);
        co_await ctx->SwitchToMainThread();
        same.push_back(AsyncContext::Current() == ctx);
        onMain.push_back(Async::IsMainThread());
        co_await ctx->Yield();
        same.push_back(AsyncContext::Current() == ctx);
    });
    ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
    EXPECT_EQ(same, (std::vector<bool>{true, true, true, true, true}));
    // The two entries were taken after the switch to a worker and after the switch back.
    EXPECT_EQ(onMain, (std::vector<bool>{false, true}));
    // The association ends with the run: the test thread, which ran parts of the body, is left
    // without a current context.
    EXPECT_EQ(AsyncContext::Current(), nullptr);
}

TEST_F(AsyncTest, CancelAsyncFromAnotherContextWaitsForTheRunWithoutCancellingTheCaller) {
    bool slowEnded = false;
    // Starts as true so that the final false can come only from the caller's body having run to
    // its last line.
    bool callerCancelled = true;
    bool callerResumedAfterSlow = false;
    auto slow = Async::Run([&](Ctx ctx) -> Task<> {
        try {
            co_await ctx->Delay(10000);
        } catch (const AsyncCancelException&) {
        }
        // winds down for a few frames after the cancel
        co_await base::Delay(20);
        slowEnded = true;
    });
    // Gets slow into its delay first. Cancelled before its first turn it would never run, and
    // slowEnded would stay false.
    Step(2);
    auto caller = Async::Run([&](Ctx ctx) -> Task<> {
        // Returns when slow's function has ended, not merely when it has been told to stop, so
        // slowEnded is already true on the next line.
        co_await slow->CancelAsync();
        callerResumedAfterSlow = slowEnded;
        callerCancelled = ctx->IsCancelled();
    });
    ASSERT_TRUE(RunUntil([&] { return caller->IsCompleted(); }));
    EXPECT_TRUE(callerResumedAfterSlow);
    EXPECT_FALSE(callerCancelled);
}

TEST_F(AsyncTest, RacingCancelsCountOnce) {
    // Repeated 20 times because a race between threads need not show up in a single round.
    for (int round = 0; round < 20; ++round) {
        const auto before = AsyncStats::CancelCount.Value();
        std::atomic<bool> release{false}, begun{false};
        auto ctx = Async::RunInThread([&](Ctx) -> Task<> {
            // Setting begun shows that the function is running. The loop then holds the context
            // open until release, so the counter can be read before the context's end lowers it
            // again.
            begun = true;
            while (!release) co_await base::Delay(1);
        });
        ASSERT_TRUE(RunUntil([&] { return begun.load(); }));
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back([ctx] { ctx->Cancel(); });
        for (auto& t : threads) t.join();
        // Four threads cancelled the same context, but just one of the calls may count. The joins
        // above make sure that all of them have finished.
        EXPECT_EQ(AsyncStats::CancelCount.Value(), before + 1);
        release = true;
        // The body refers to release and begun by reference, so the round must not end before the
        // context does.
        ASSERT_TRUE(RunUntil([&] { return ctx->IsCompleted(); }));
        EXPECT_EQ(AsyncStats::CancelCount.Value(), before);
    }
}

TEST_F(AsyncTest, WorkerContextCancelledBeforeThePoolStartsItIsStillReleased) {
    const auto contextsBefore = AsyncStats::ContextCount.Value();
    const auto cancelsBefore = AsyncStats::CancelCount.Value();
    constexpr int kContexts = 50;
    std::atomic<int> ran{0};
    std::vector<Ctx> contexts;
    for (int i = 0; i < kContexts; ++i) {
        auto ctx = Async::RunInThread([&ran](Ctx) -> Task<> {
            ++ran;
            co_return;
        });
        // Cancel races with the pool: a context may be cancelled before or after its function
        // starts, and must be released in either case.
        ctx->Cancel();  // right away: most are cancelled before a pool thread takes them
        contexts.push_back(ctx);
    }
    ASSERT_TRUE(RunUntil([&] {
        for (auto& c : contexts)
            if (!c->IsCompleted()) return false;
        return true;
    }));
    // At least one function was skipped, which shows that the early-cancel path was really taken
    // in this run.
    EXPECT_LT(ran.load(), kContexts);
    // Both counters are back where they began, so the contexts whose functions never ran were
    // released and counted down like the others.
    EXPECT_EQ(AsyncStats::ContextCount.Value(), contextsBefore);
    EXPECT_EQ(AsyncStats::CancelCount.Value(), cancelsBefore);
    for (auto& c : contexts) EXPECT_FALSE(c->CancellationToken().CanBeCanceled());
}

TEST_F(AsyncTest, RunOnMainThreadRunsInlineThereAndPostsFromWorkers) {
    bool inlineRan = false;
    // Already on the main thread, so the action runs before the call returns.
    Async::RunOnMainThread([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);

    bool nextFrame = false;
    // Unlike the call above, this one waits for the next frame even when it is made on the main
    // thread.
    Async::RunNextFrameOnMainThread([&] { nextFrame = true; });
    EXPECT_FALSE(nextFrame);
    Step();
    EXPECT_TRUE(nextFrame);

    std::atomic<bool> posted{false};
    std::thread::id where;
    // The argument 7 is passed along with the action and checked inside it. Joining the thread
    // first makes sure that the action is queued before the next check, where false shows that it
    // did not run on the worker.
    std::thread([&] { Async::RunOnMainThread<int>([&](int v) { posted = v == 7; where = std::this_thread::get_id(); }, 7); })
        .join();
    EXPECT_FALSE(posted.load());
    Step();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(AsyncStatsNames, CountersCarryTheirNamesAndResetInOrder) {
    struct Case {
        ProfilerCounter* counter;
        const char* name;
    };
    const Case cases[] = {{&AsyncStats::ContextCount, "Async Context"},
                          {&AsyncStats::CancelCount, "Async Cancel"},
                          {&AsyncStats::QueueWaitCount, "Async Queue Wait"},
                          {&AsyncStats::QueueRunCount, "Async Queue Run"}};
    for (const auto& c : cases) {
        // The counters must be findable in the profiler under the category "Async" by exactly
        // these names, so renaming one breaks this lookup.
        auto published = engine::Profiler::Find("Async", c.name);
        ASSERT_NE(published, nullptr) << c.name;
        EXPECT_EQ(published->Unit(), "count");
        // A non-zero value proves that the profiler entry follows the counter, and gives Reset
        // something to clear in the loop below.
        c.counter->SetValue(5);
        EXPECT_EQ(published->Value(), 5) << c.name;
    }
    AsyncStats::Reset();
    for (const auto& c : cases) {
        EXPECT_EQ(c.counter->Value(), 0) << c.name;
        EXPECT_EQ(engine::Profiler::Find("Async", c.name)->Value(), 0) << c.name;
    }
}

}  // namespace
}  // namespace ql
