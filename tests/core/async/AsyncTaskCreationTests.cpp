/*
 * Checks the ways a task or context comes into being and how it ends: from functions, factories,
 * system tasks and coroutines, after delays and frames, by joining, and from a pool. Tests create
 * the object, drive the player loop with Step where the exact turn matters or RunUntil where it
 * does not, and then read the end state. Success, failure and cancellation are separate ends, and
 * a cancelled task does not count as completed, whereas a cancelled context does once it has
 * ended. Held dispatchers and disposal counters show when a callback ran and whether a value was
 * released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/Tasks.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncScriptableObject.h"
#include "core/async/AsyncTask.h"
#include "core/async/AsyncTaskSystemTaskExtensions.h"
#include "core/async/EnumerableAsyncTaskExtensions.h"
#include "engine/GameObject.h"
#include "engine/PlayerLoop.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using base::Task;
using test::AsyncTest;
using IntTask = AsyncTask<int>;
using Ctx = AsyncContext::Ptr;

// Counts disposals instead of setting a flag, so a second disposal would show as 2. The counter is
// atomic, so Dispose may be called on another thread.
struct Resource {
    std::atomic<int> disposed{0};
    void Dispose() { ++disposed; }
};
using ResourcePtr = std::shared_ptr<Resource>;
using ResourceTask = AsyncTask<ResourcePtr>;

// Holds dispatched actions until the test runs them, to show which
// dispatcher a piece of work went through.
class HeldDispatcher final : public IAsyncTaskDispatcher {
public:
    void Dispatch(Action action) override { actions.push_back(std::move(action)); }
    void RunAll() {
        while (!actions.empty()) {
            // The action is taken off the queue before it runs, so it may dispatch more; those are
            // appended and run in the same call.
            auto action = std::move(actions.front());
            actions.pop_front();
            action();
        }
    }
    std::deque<Action> actions;
};

TEST_F(AsyncTest, CreateRunsFunctionsAndAdoptsFactories) {
    // No Step comes before the check: Create runs the function within the call.
    auto value = IntTask::Create([] { return 4; });
    ASSERT_TRUE(value->IsSuccess());
    EXPECT_EQ(value->Result(), 4);

    auto thrown = IntTask::Create([]() -> int { throw std::runtime_error("create"); });
    ASSERT_TRUE(thrown->IsFaulted());
    EXPECT_EQ(base::ExceptionMessage(thrown->Error()), "create");

    auto inner = IntTask::Pending();
    // The function returns a task here, so the new task follows that one and stays open until it
    // ends.
    auto adopted = IntTask::Create([&] { return inner; });
    EXPECT_FALSE(adopted->IsCompleted());
    auto error = std::make_exception_ptr(std::runtime_error("inner"));
    inner->SetException(error);
    ASSERT_TRUE(adopted->IsFaulted());
    // Compares the pointers, so the failure must be passed on as the same exception object and not
    // as a wrapped copy.
    EXPECT_EQ(adopted->Error(), error);

    // An exception from the factory itself does not leave Create; it becomes the failure of the
    // returned task.
    auto factoryThrew =
        IntTask::Create([]() -> std::shared_ptr<IntTask> { throw std::runtime_error("factory"); });
    EXPECT_TRUE(factoryThrew->IsFaulted());
}

TEST_F(AsyncTest, ChainCancelledWhileAContinuationMakesItsTaskReachesThatTask) {
    auto held = std::make_shared<HeldDispatcher>();
    auto inner = IntTask::Pending();
    std::shared_ptr<IntTask> last;
    // The source has already completed, so only the held dispatcher keeps the continuation from
    // running before last is assigned. The lambda uses last by reference and needs that
    // assignment.
    last = IntTask::Completed(1)->ThenExecute(
        [&](const int&) {
            // The cancellation arrives before the new task is handed back.
            last->CancelChain();
            return inner;
        },
        held);
    held->RunAll();
    // The continuation returned inner after the chain was cancelled, so the cancellation has to be
    // applied to a task that turns up late.
    EXPECT_TRUE(inner->IsCancelled());
    EXPECT_TRUE(last->IsCancelled());
}

TEST_F(AsyncTest, CreateOnMainThreadAndOnWorkerThreadRunWhereTheySay) {
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> offMain{false};
    auto worker = IntTask::CreateOnWorkerThread([&] {
        offMain = std::this_thread::get_id() != mainThread;
        return 1;
    });
    std::atomic<bool> onMain{false};
    std::shared_ptr<IntTask> fromWorker;
    std::atomic<bool> created{false};
    // The main thread is blocked in join meanwhile, so CreateOnMainThread must return without
    // waiting for its function to run. After the join, fromWorker can be read without a race.
    std::thread([&] {
        fromWorker = IntTask::CreateOnMainThread([&] {
            onMain = std::this_thread::get_id() == mainThread;
            return 2;
        });
        created = true;
    }).join();
    ASSERT_TRUE(RunUntil([&] { return worker->IsCompleted() && created && fromWorker->IsCompleted(); }));
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(onMain);
}

TEST_F(AsyncTest, FrameDelayWaitsItsTurnsAfterTheFirstDrain) {
    struct Case {
        int frames;
        int stepsToEnd;
    };
    // The context starts in the first drain after the call; each turn it
    // waits is one more frame.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 2}, Case{3, 4}}) {
        SCOPED_TRACE(c.frames);
        auto delay = IntTask::CreateFrameDelay(c.frames);
        EXPECT_FALSE(delay->IsCompleted());
        // For 3 frames the delay is still open after three steps and ends in the fourth. For 0 and
        // -5 no step is taken here, and the first one ends it.
        Step(c.stepsToEnd - 1);
        EXPECT_FALSE(delay->IsCompleted());
        Step();
        EXPECT_TRUE(delay->IsSuccess());
    }
}

TEST_F(AsyncTest, DelayEndsAfterItsTime) {
    // The time is in milliseconds. Only that the delay ends by itself is checked, not how long it
    // took.
    auto delay = IntTask::CreateDelay(20);
    EXPECT_FALSE(delay->IsCompleted());
    ASSERT_TRUE(RunUntil([&] { return delay->IsCompleted(); }));
    EXPECT_TRUE(delay->IsSuccess());
}

Task<int> ReturnAfterAFrame(int value) {
    co_await Async::Yield();
    co_return value;
}

// The pointer is taken by value, so the coroutine keeps its own copy across the wait.
Task<int> ThrowAfterAFrame(std::exception_ptr error) {
    co_await Async::Yield();
    std::rethrow_exception(error);
}

TEST_F(AsyncTest, FromSystemTaskEndsAsItsFunctionEnds) {
    auto value = IntTask::CreateFromSystemTaskOnMain([] { return ReturnAfterAFrame(8); });
    auto error = std::make_exception_ptr(std::runtime_error("system"));
    auto failed = IntTask::CreateFromSystemTaskOnMain([error] { return ThrowAfterAFrame(error); });
    // A function that throws the cancel exception makes its task cancelled, not faulted, and
    // leaves no error on it.
    auto cancelled = IntTask::CreateFromSystemTaskOnMain(
        [] { return ThrowAfterAFrame(std::make_exception_ptr(AsyncCancelException())); });
    // The third condition asks for IsCancelled because IsCompleted stays false for a cancelled
    // task and would never end the wait.
    ASSERT_TRUE(
        RunUntil([&] { return value->IsCompleted() && failed->IsCompleted() && cancelled->IsCancelled(); }));
    EXPECT_EQ(value->Result(), 8);
    EXPECT_EQ(failed->Error(), error);
    EXPECT_FALSE(cancelled->IsCompleted());
    EXPECT_FALSE(cancelled->Error());
}

// These waits belong to the context, so a cancellation ends the loop with an exception and the
// resource is not returned.
Task<ResourcePtr> ResourceAfterFrames(int frames, ResourcePtr resource) {
    for (int i = 0; i < frames; ++i)
        co_await Async::Yield();
    co_return resource;
}

// Waits turns that no cancellation can cut short.
Task<ResourcePtr> ResourceAfterUncancellableFrames(int frames, ResourcePtr resource) {
    for (int i = 0; i < frames; ++i)
        co_await base::Yield();
    co_return resource;
}

TEST_F(AsyncTest, FromSystemTaskCancelledReportsWhenItsFunctionEndsAndDisposesItsValue) {
    auto resource = std::make_shared<Resource>();
    auto task = ResourceTask::CreateFromSystemTaskOnMain(
        [resource] { return ResourceAfterUncancellableFrames(3, resource); });
    bool tapped = false;
    // The tap also runs for a cancelled source and receives the task itself, which makes it the
    // witness for when the cancellation is reported.
    auto observed = task->Tap([&](const std::shared_ptr<ResourceTask>& t) {
        tapped = true;
        EXPECT_TRUE(t->IsCancelled());
    });
    // Lets the function start, so the cancellation meets it between its waits.
    Step();
    task->CancelChain();
    // A function that does not heed its context runs on; nobody hears of
    // the cancellation until it ends.
    EXPECT_FALSE(tapped);
    EXPECT_FALSE(task->IsCancelled());
    ASSERT_TRUE(RunUntil([&] { return tapped; }, 20));
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_TRUE(observed->IsCancelled());
    // The function still returned its resource, but a cancelled task hands it to nobody, so it is
    // disposed, exactly once.
    EXPECT_EQ(resource->disposed, 1);
}

TEST_F(AsyncTest, FromSystemTaskCancelledCancelsItsContextAtOnce) {
    // The context hears of the cancellation at once, so its waits end now:
    // a 10 s delay, or frames still to wait, end on the next turn.
    auto delay = IntTask::CreateDelay(10000);
    auto resource = std::make_shared<Resource>();
    auto frames = ResourceTask::CreateFromSystemTaskOnMain([resource] { return ResourceAfterFrames(1000, resource); });
    // Both functions must be inside their waits before the cancellation, which is the case under
    // test.
    Step();
    const auto start = std::chrono::steady_clock::now();
    delay->CancelChain();
    frames->CancelChain();
    ASSERT_TRUE(RunUntil([&] { return delay->IsCancelled() && frames->IsCancelled(); }, 10));
    // Two seconds is well under the 10 s delay, so passing means the wait was cut short and did
    // not run out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(resource->disposed, 0) << "the function never made its value";
    // Cancelling before the first turn starts no wait at all.
    auto early = IntTask::CreateDelay(10000);
    early->CancelChain();
    ASSERT_TRUE(RunUntil([&] { return early->IsCancelled(); }, 10));
}

TEST_F(AsyncTest, FromCoroutineEndsWhenTheRoutineCallsBack) {
    // The result comes from the resolve callback, reached only after two yields, so the task is
    // still open when the call returns.
    auto task =
        IntTask::CreateFromCoroutine([](IntTask::Resolve resolve, IntTask::Reject) -> engine::Routine {
            co_yield nullptr;
            co_yield nullptr;
            resolve(11);
        });
    EXPECT_FALSE(task->IsCompleted());
    ASSERT_TRUE(RunUntil([&] { return task->IsCompleted(); }, 10));
    EXPECT_EQ(task->Result(), 11);
}

TEST_F(AsyncTest, WaitAllOfNothingHasSucceededAtOnce) {
    auto join = WaitAll(std::vector<std::shared_ptr<IntTask>>{});
    ASSERT_TRUE(join->IsSuccess());
    EXPECT_TRUE(join->Result().empty());
}

TEST_F(AsyncTest, WaitAllEndsWithEveryMemberInItsOwnState) {
    auto failed = IntTask::Pending();
    auto cancelled = IntTask::Pending();
    auto succeeded = IntTask::Pending();
    std::vector<std::shared_ptr<IntTask>> members{failed, cancelled, succeeded};
    auto join = WaitAll(members);
    failed->SetException(std::make_exception_ptr(std::runtime_error("member")));
    cancelled->Cancel();
    // Two of three members have ended, one failed and one cancelled; neither ends the join early.
    EXPECT_FALSE(join->IsCompleted());
    succeeded->SetResult(3);
    // The join succeeds whatever its members did. Its result holds the member tasks in their
    // original order, so a caller has to look at each one's state.
    ASSERT_TRUE(join->IsSuccess());
    ASSERT_EQ(join->Result().size(), 3u);
    EXPECT_EQ(join->Result()[0], failed);
    EXPECT_TRUE(join->Result()[0]->IsFaulted());
    EXPECT_TRUE(join->Result()[1]->IsCancelled());
    EXPECT_EQ(join->Result()[2]->Result(), 3);
}

TEST_F(AsyncTest, CancelledWaitAllCancelsItsMembersAndDisposesTheirValuesOnTheDisposeDispatcher) {
    auto done = ResourceTask::Pending();
    auto waiting = ResourceTask::Pending();
    auto resource = std::make_shared<Resource>();
    // This member has its value before the join is made, so cancelling the join has to release a
    // value that already exists.
    done->SetResult(resource);
    auto dispose = std::make_shared<HeldDispatcher>();
    std::vector<std::shared_ptr<ResourceTask>> members{done, waiting};
    auto join = WaitAll(members, dispose);
    join->CancelChain();
    EXPECT_TRUE(join->IsCancelled());
    EXPECT_TRUE(waiting->IsCancelled());
    // The disposal sits in the held dispatcher until RunAll, which shows that it does not run
    // inside CancelChain.
    EXPECT_EQ(resource->disposed, 0);
    dispose->RunAll();
    EXPECT_EQ(resource->disposed, 1);
    // The finished member gives up its value as well, so nobody can pick up a disposed resource
    // from it.
    EXPECT_FALSE(done->Result());
}

// Turns an exception into *error and the value -1, so the surrounding context ends normally. The
// task is held by value across the wait; the error pointer must outlive the coroutine.
Task<int> AwaitAsTask(std::shared_ptr<IntTask> task, std::exception_ptr* error) {
    try {
        co_return co_await ToTask(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return -1;
}

TEST_F(AsyncTest, ToTaskGivesTheValueTheFailureOrTheContextsCancellation) {
    auto source = IntTask::Pending();
    int value = 0;
    std::exception_ptr noError;
    auto ok = Async::Run([&](Ctx) -> Task<> { value = co_await AwaitAsTask(source, &noError); });
    // Lets the context reach its await before the source ends, so the waiting path is tested and
    // not a task that is already done.
    Step();
    source->SetResult(6);
    ASSERT_TRUE(RunUntil([&] { return ok->IsCompleted(); }));
    EXPECT_EQ(value, 6);

    auto failing = IntTask::Pending();
    std::exception_ptr failure;
    auto failedCtx = Async::Run([&](Ctx) -> Task<> { co_await AwaitAsTask(failing, &failure); });
    Step();
    auto error = std::make_exception_ptr(std::runtime_error("to task"));
    failing->SetException(error);
    ASSERT_TRUE(RunUntil([&] { return failedCtx->IsCompleted(); }));
    EXPECT_EQ(failure, error);

    auto never = IntTask::Pending();
    std::exception_ptr cancellation;
    auto cancelledCtx = Async::Run([&](Ctx) -> Task<> { co_await AwaitAsTask(never, &cancellation); });
    Step();
    cancelledCtx->Cancel();
    ASSERT_TRUE(RunUntil([&] { return cancelledCtx->IsCompleted(); }));
    // Cancelling the context also reaches the task it was waiting for.
    EXPECT_TRUE(never->IsCancelled());
    bool isContextCancel = false;
    // An exception_ptr does not reveal its type, so it is rethrown and caught to find out.
    try {
        std::rethrow_exception(cancellation);
    } catch (const AsyncCancelException&) {
        isContextCancel = true;
    } catch (...) {
    }
    EXPECT_TRUE(isContextCancel);
}

TEST_F(AsyncTest, ToTaskOutsideAContextIsRefused) {
    // Nothing awaits the returned task, so the refusal must come from the call itself, even for a
    // task that has already completed.
    EXPECT_THROW(ToTask(IntTask::Completed(1)), base::InvalidOperationException);
}

TEST_F(AsyncTest, RunNextRenderFrameRunsOnceItsFrameIsReachedUnlessCancelled) {
    for (int frames : {1, 2}) {
        SCOPED_TRACE(frames);
        const int start = engine::Time::RenderedFrameCount();
        // Frame counts are not negative, so -1 stands for not run yet.
        int ranAt = -1;
        Async::RunNextRenderFrame([&] { ranAt = engine::Time::RenderedFrameCount(); }, frames);
        ASSERT_TRUE(RunUntil([&] { return ranAt >= 0; }, 10));
        // Exact, not just at least: with start 10 and 2 frames the callback must see 12.
        EXPECT_EQ(ranAt, start + frames);
    }

    bool ran = false;
    auto ctx = Async::RunNextRenderFrame([&] { ran = true; });
    ctx->Cancel();
    Step(3);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ctx->IsCompleted());
}

TEST_F(AsyncTest, RunNextRenderFrameFiresWhenTheCountJumpsPastItsFrame) {
    bool ran = false;
    const int start = engine::Time::RenderedFrameCount();
    Async::RunNextRenderFrame([&] { ran = true; });
    // Frames end without a drain of the main thread's queue, so the first
    // check sees a count already past the target.
    const auto withDrain = engine::PlayerLoop::GetCurrentPlayerLoop();
    // A copy of the loop without the step that drains the main thread's queue; frames still count
    // up, but no queued check runs.
    auto withoutDrain = withDrain;
    for (auto& phase : withoutDrain.subSystemList)
        std::erase_if(phase.subSystemList, [](const engine::PlayerLoopSystem& s) {
            return s.type.Name() == "ScriptRunDelayedTasks";
        });
    engine::PlayerLoop::SetPlayerLoop(withoutDrain);
    Step(3);
    // Put back before anything is checked: the loop is global, and the steps below need the drain.
    engine::PlayerLoop::SetPlayerLoop(withDrain);
    EXPECT_FALSE(ran);
    // With start 5 the target is 6 and the count is now at least 7. A check for equality would
    // miss it, so the callback must fire at or past its frame.
    EXPECT_GT(engine::Time::RenderedFrameCount(), start + 1);
    Step(3);
    EXPECT_TRUE(ran);
}

// Counts before its first yield and then once per resume. It does not end by itself, only by being
// stopped or losing its host.
engine::Routine CountFrames(int* steps) {
    while (true) {
        ++*steps;
        co_yield nullptr;
    }
}

TEST_F(AsyncTest, RoutineHostIsOneHiddenObjectRecreatedAfterItWasDestroyed) {
    int steps = 0;
    auto first = Async::StartCoroutine(CountFrames(&steps));
    ASSERT_TRUE(first);
    auto host = Async::RoutineHostObject();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->Name(), "CoroutineUtility");
    EXPECT_EQ(host->GetHideFlags(), engine::HideFlags::HideAndDontSave);
    EXPECT_TRUE(host->IsDontDestroyOnLoad());
    Step(2);
    // One count comes from starting, which runs to the first yield at once, and two from the
    // steps.
    EXPECT_EQ(steps, 3);

    int otherSteps = 0;
    auto second = Async::StartCoroutine(CountFrames(&otherSteps));
    EXPECT_EQ(Async::RoutineHostObject(), host);
    Async::StopCoroutine(first);
    // Stopping a null routine must be accepted and leave the others running.
    Async::StopCoroutine(nullptr);
    Step(2);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(otherSteps, 3);

    engine::Object::DestroyImmediate(host);
    EXPECT_FALSE(Async::RoutineHostObject());
    // The routine's host is already gone, so this stop has nothing left to do and must not fail.
    Async::StopCoroutine(second);
    int thirdSteps = 0;
    auto third = Async::StartCoroutine(CountFrames(&thirdSteps));
    auto newHost = Async::RoutineHostObject();
    ASSERT_TRUE(newHost);
    EXPECT_NE(newHost, host);
    Step();
    EXPECT_EQ(thirdSteps, 2);
    // Still 3 after another step: destroying the host ended its routine, and the new host did not
    // take it over.
    EXPECT_EQ(otherSteps, 3);
}

// The test asks for instances through Make, which calls the inherited creator with this class as
// the type.
class PooledAsset final : public AsyncScriptableObject {
public:
    static std::shared_ptr<AsyncTask<std::shared_ptr<PooledAsset>>> Make() {
        return CreateInstanceAsync<PooledAsset>();
    }
};

TEST_F(AsyncTest, PooledCreationMakesABurstAndHandsThePoolOutLastInFirstOut) {
    auto first = PooledAsset::Make();
    ASSERT_TRUE(first->IsSuccess());
    // The first request fills the pool and gets the newest instance. If the burst made ids 100 to
    // 164, this is 164, and the loop then receives 163 down to 100.
    const int firstId = first->Result()->InstanceId();
    std::vector<int> ids;
    // 64 requests empty the pool exactly, so no second burst with new ids mixes in.
    for (int i = 0; i < 64; ++i) {
        auto next = PooledAsset::Make();
        ASSERT_TRUE(next->IsSuccess());
        ids.push_back(next->Result()->InstanceId());
    }
    // 64 pooled instances were made before the one handed out first.
    EXPECT_EQ(ids.front(), firstId - 1);
    EXPECT_EQ(ids.back(), firstId - 64);
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] - 1);
}

}  // namespace
}  // namespace ql
