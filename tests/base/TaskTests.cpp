/*
 * Checks how coroutine tasks start, suspend, resume, fail and end cancelled, along with the
 * helpers that combine tasks and the thread pool. Many tests steer a coroutine through a
 * TaskCompletionSource: the coroutine awaits the source's task, and the test completes it at a
 * chosen moment. Where the coroutine goes on depends on the awaiting thread: while a
 * MainThreadPump exists there, the rest waits for Drain unless the await opted out. The coroutines
 * report through pointers to locals of the test, which must therefore outlive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/CancellationTokenSource.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/Tasks.h"
#include "base/ThreadPool.h"
#include "tests/support/MainThreadPump.h"

namespace {

using namespace ql::base;
using ql::test::MainThreadPump;

// The step value shows how far the body got: 1 before the await and 2 after it. The source is
// taken by value, so the coroutine frame holds its own copy while suspended.
Task<int> AwaitSource(TaskCompletionSource<int> source, std::atomic<int>* step) {
    step->store(1);
    int v = co_await source.GetTask();
    step->store(2);
    co_return v + 1;
}

TEST(Task, RunsEagerlyToTheFirstSuspensionAndCompletesWhenResumed) {
    TaskCompletionSource<int> source;
    std::atomic<int> step{0};
    Task<int> task = AwaitSource(source, &step);
    EXPECT_EQ(step.load(), 1);
    EXPECT_FALSE(task.IsCompleted());
    source.SetResult(41);  // no context on this thread: resumes inline
    EXPECT_EQ(step.load(), 2);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), 42);
}

Task<int> ThrowsBeforeSuspending() {
    throw InvalidOperationException("early");
    // Never reached, but co_return is what makes this function a coroutine. Without it the
    // exception would leave the call itself instead of being stored in the task.
    co_return 0;
}

Task<> ThrowsCancellation() {
    throw OperationCanceledException("stopped");
    co_return;
}

TEST(Task, ExceptionsAreStoredNotThrownAndCancellationEndsCancelled) {
    Task<int> faulted = ThrowsBeforeSuspending();
    ASSERT_TRUE(faulted.IsFaulted());
    EXPECT_THROW(faulted.Result(), InvalidOperationException);

    Task<> cancelled = ThrowsCancellation();
    ASSERT_TRUE(cancelled.IsCanceled());
    try {
        cancelled.Result();
        FAIL();
    } catch (const OperationCanceledException& e) {
        EXPECT_EQ(e.Message(), "stopped");  // the original exception, not a new one
    }
    // No exception was given to this task, so Result throws a TaskCanceledException, unlike the
    // stored one above.
    EXPECT_THROW(Task<>::FromCanceled().Result(), TaskCanceledException);
}

// As a local of a coroutine, its destructor reports the moment the body's locals are torn down.
struct FrameFlag {
    std::atomic<bool>* destroyed;
    ~FrameFlag() { destroyed->store(true); }
};

Task<std::string> HoldsALocal(Task<> gate, std::atomic<bool>* destroyed) {
    FrameFlag flag{destroyed};
    co_await gate;
    co_return "value";
}

Task<> AwaitTwice(Task<std::string> task, std::atomic<bool>* destroyed, std::atomic<bool>* frameGoneWhenResumed,
                  std::string* out) {
    std::string a = co_await task;
    // Copied as the first step after resuming, so it shows whether the inner locals were already
    // gone by then.
    frameGoneWhenResumed->store(destroyed->load());
    // The task has ended, so this await only reads the result again. Had the first await moved the
    // string out, b would be empty and the joined text would be just "value".
    std::string b = co_await task;
    *out = a + b;
}

TEST(Task, FrameIsFreedBeforeAwaitersResumeAndEveryAwaiterGetsACopy) {
    TaskCompletionSource<> gate;
    std::atomic<bool> destroyed{false}, goneWhenResumed{false};
    std::string out;
    Task<std::string> inner = HoldsALocal(gate.GetTask(), &destroyed);
    Task<> outer = AwaitTwice(inner, &destroyed, &goneWhenResumed, &out);
    // With no context on this thread, the call resumes inner and then outer before it returns, so
    // outer can be checked at once.
    gate.SetResult();
    ASSERT_TRUE(outer.IsCompletedSuccessfully());
    EXPECT_TRUE(goneWhenResumed.load());
    EXPECT_EQ(out, "valuevalue");
}

TEST(Task, DroppedSourceCancelsItsTask) {
    Task<int> task;
    {
        TaskCompletionSource<int> source;
        task = source.GetTask();
        // Both handles end with this block. Once no source is left that could complete the task,
        // it ends as cancelled instead of staying pending.
        TaskCompletionSource<int> copy = source;
    }
    EXPECT_TRUE(task.IsCanceled());
}

TEST(Task, CompletingASourceTwiceIsRefused) {
    TaskCompletionSource<int> source;
    source.SetResult(1);
    EXPECT_FALSE(source.TrySetResult(2));
    // TrySetResult reports a lost attempt by returning false, SetResult by throwing; in both cases
    // the first value, 1, stays.
    EXPECT_THROW(source.SetResult(3), InvalidOperationException);
    EXPECT_EQ(source.GetTask().Result(), 1);
}

// Stores the id of the thread that runs the code after the await. With configure set, the await
// does not return to the captured context.
Task<> RecordResumeThread(Task<> gate, std::thread::id* where, bool configure) {
    if (configure)
        co_await gate.ConfigureAwait(false);
    else
        co_await gate;
    *where = std::this_thread::get_id();
}

TEST(Task, ContinuationReturnsToTheCapturedContextOnItsNextDrain) {
    MainThreadPump pump;
    TaskCompletionSource<> gate;
    std::thread::id where;
    Task<> task = RecordResumeThread(gate.GetTask(), &where, false);
    // Joining first means the source is surely completed when the next line finds the task still
    // unfinished.
    std::thread([gate] { gate.SetResult(); }).join();
    EXPECT_FALSE(task.IsCompleted());  // queued, not run on the completing thread
    EXPECT_EQ(pump.Drain(), 1u);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(Task, ContextFreeContinuationNeverRunsOnAThreadWithAContext) {
    MainThreadPump pump;
    TaskCompletionSource<> gate;
    std::thread::id where;
    Task<> task = RecordResumeThread(gate.GetTask(), &where, true);
    gate.SetResult();  // completed on the main thread: must hop to the pool
    // This thread blocks without draining the pump, so a continuation posted there could not run
    // and the wait would time out.
    ASSERT_TRUE(task.Wait(std::chrono::seconds(5)));
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_EQ(pump.Drain(), 0u);
}

Task<> YieldAndRecord(std::thread::id* where) {
    co_await Yield();
    *where = std::this_thread::get_id();
}

TEST(Task, YieldPostsToTheNextDrainOrToThePool) {
    {
        MainThreadPump pump;
        std::thread::id where;
        Task<> task = YieldAndRecord(&where);
        EXPECT_FALSE(task.IsCompleted());
        pump.Drain();
        EXPECT_TRUE(task.IsCompleted());
        EXPECT_EQ(where, std::this_thread::get_id());
    }
    // The pump ended with the block above, so this thread has no context now and the yield goes to
    // the pool.
    std::thread::id where;
    Task<> task = YieldAndRecord(&where);
    ASSERT_TRUE(task.Wait(std::chrono::seconds(5)));
    EXPECT_NE(where, std::this_thread::get_id());
}

TEST(Task, DelayElapsesAndCancelledDelayEndsAtTheCancel) {
    const auto start = std::chrono::steady_clock::now();
    Delay(30).Wait();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    CancellationTokenSource cts;
    Task<> long_delay = Delay(60000, cts.Token());
    std::thread canceller([cts]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cts.Cancel();
    });
    // The delay alone would take 60 seconds, so ending within 5 shows that the cancel about 20 ms
    // in ended it.
    ASSERT_TRUE(long_delay.Wait(std::chrono::seconds(5)));
    canceller.join();
    EXPECT_TRUE(long_delay.IsCanceled());
    EXPECT_THROW(long_delay.Result(), TaskCanceledException);

    EXPECT_TRUE(Delay(0).IsCompletedSuccessfully());
    EXPECT_TRUE(Delay(10, cts.Token()).IsCanceled());
    // A value of -2 is refused by the call itself, not through the returned task, while -1 below
    // gives a delay that does not elapse.
    EXPECT_THROW(Delay(-2), ArgumentOutOfRangeException);
    Task<> forever = Delay(-1);
    EXPECT_FALSE(forever.Wait(std::chrono::milliseconds(20)));
}

TEST(Task, WhenAllReportsTheFirstFailureInListOrderThenCancellation) {
    EXPECT_TRUE(WhenAll(std::vector<Task<>>{}).IsCompletedSuccessfully());

    TaskCompletionSource<int> a, b;
    Task<std::vector<int>> values = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask()});
    b.SetResult(2);
    EXPECT_FALSE(values.IsCompleted());
    a.SetResult(1);
    // The values follow the order of the list, although b was completed before a.
    EXPECT_EQ(values.Result(), (std::vector<int>{1, 2}));

    TaskCompletionSource<> c, d, e;
    Task<> mixed = WhenAll({c.GetTask(), d.GetTask(), e.GetTask()});
    c.TrySetCanceled();
    e.SetException(std::make_exception_ptr(FormatException("third")));
    d.SetException(std::make_exception_ptr(IOException("second")));
    EXPECT_TRUE(mixed.IsFaulted());
    // The cancelled c comes first both in time and in the list, yet a failure outranks it. Of the
    // two failures e came earlier in time, but d stands earlier in the list, so its IOException is
    // thrown.
    EXPECT_THROW(mixed.Result(), IOException);

    TaskCompletionSource<> f, g;
    Task<> cancelled = WhenAll({f.GetTask(), g.GetTask()});
    f.SetResult();
    g.TrySetCanceled();
    EXPECT_TRUE(cancelled.IsCanceled());
}

TEST(Task, WhenAnyEndsWithTheFirstTaskToEnd) {
    TaskCompletionSource<> a, b;
    Task<Task<>> any = WhenAny({a.GetTask(), b.GetTask()});
    EXPECT_FALSE(any.IsCompleted());
    // A failure also counts as ending. WhenAny itself succeeds and hands back the task of b with
    // the failure still inside, and a ending later changes nothing.
    b.SetException(std::make_exception_ptr(IOException("b")));
    a.SetResult();
    ASSERT_TRUE(any.IsCompletedSuccessfully());
    EXPECT_EQ(any.Result(), b.GetTask());
    // With an empty list no task could ever end first, so it is refused.
    EXPECT_THROW(WhenAny({}), ArgumentException);
}

TEST(Task, RunKeepsACoroutineLambdaAliveUntilItsTaskEnds) {
    TaskCompletionSource<> gate;
    auto captured = std::make_shared<int>(7);
    // A coroutine lambda reads its captures from the closure object, not from its frame. This
    // closure is a temporary that is gone after the statement, so Run must keep its own until the
    // task ends.
    Task<int> task = ql::base::Run([captured, gate]() -> Task<int> {
        co_await gate.GetTask().ConfigureAwait(false);
        co_return *captured * 6;  // reads the closure after a suspension
    });
    // Leaves the closure as the only owner of the 7, so the read after the suspension depends on
    // the closure still being alive.
    captured.reset();
    gate.SetResult();
    EXPECT_EQ(task.Result(), 42);
    EXPECT_EQ(ql::base::Run([] { return 5; }).Result(), 5);
    EXPECT_THROW(ql::base::Run([]() -> int { throw FormatException("x"); }).Result(), FormatException);
}

TEST(ThreadPool, ProcessorCountCanBeInjected) {
    const int machine = ThreadPool::ProcessorCount();
    ThreadPool::SetProcessorCount(3);
    EXPECT_EQ(ThreadPool::ProcessorCount(), 3);
    // Zero removes the injected count. The setting is shared by the whole process, so leaving 3 in
    // place would reach other tests.
    ThreadPool::SetProcessorCount(0);
    EXPECT_EQ(ThreadPool::ProcessorCount(), machine);
}

// None of the blocked items returns before the release, so started can reach 20 only if 20 pool
// threads are held at the same time, and the later item needs one more.
TEST(ThreadPool, GrowsSoBlockedItemsDoNotStarveLaterOnes) {
    constexpr int kBlocked = 20;
    TaskCompletionSource<> release;
    std::atomic<int> started{0};
    for (int i = 0; i < kBlocked; ++i) {
        ThreadPool::QueueUserWorkItem([&started, release] {
            ++started;
            release.GetTask().Wait();
        });
    }
    std::atomic<bool> later{false};
    ThreadPool::QueueUserWorkItem([&later] { later = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(later && started == kBlocked) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(later.load());
    EXPECT_EQ(started.load(), kBlocked);
    // Comes after the checks, because releasing earlier would free threads and let the later item
    // run without the pool growing.
    release.SetResult();
}

}  // namespace
