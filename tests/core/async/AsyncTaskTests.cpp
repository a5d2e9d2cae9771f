/*
 * Pins down how a task ends, tells its observers and hands its outcome down a chain of
 * continuations. Most tests hold a pending task and end it by hand with SetResult, SetException or
 * Cancel. Observers and immediate continuations run inside that ending call, so assertions can
 * follow it directly without stepping a frame. The token tests touch no engine, while the others
 * use the fixture that loads and unloads the task layer around each test. Callbacks capture test
 * locals by reference, so those locals must still exist when a task is ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "core/async/AsyncChainCancellationToken.h"
#include "core/async/AsyncTask.h"
#include "core/async/AsyncTaskCancelledException.h"
#include "core/async/AsyncTaskObservationToken.h"
#include "engine/Debug.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using test::AsyncTest;
using IntTask = AsyncTask<int>;

// A result that has to be released. The disposals are counted rather than flagged, so releasing a
// value twice would show up as 2.
struct Resource {
    std::atomic<int> disposed{0};
    void Dispose() { ++disposed; }
};
using ResourcePtr = std::shared_ptr<Resource>;

std::string MessageOf(const std::exception_ptr& error) {
    return base::ExceptionMessage(error);
}

// A task state that only counts its cancellations.
class CountingState final : public IAsyncTaskExecutionState {
public:
    // Neither refuses nor remembers a repeated call, so a token that cancelled its task twice
    // would be caught by the count.
    bool Cancel() override {
        ++cancels;
        return true;
    }
    bool IsCancelled() const override { return cancels > 0; }
    bool IsCompleted() const override { return false; }
    const std::shared_ptr<AsyncChainCancellationToken>& CancellationToken() const override { return token; }

    int cancels = 0;
    // Stays null in these tests. It is a member because CancellationToken returns a reference,
    // which must not point to a temporary.
    std::shared_ptr<AsyncChainCancellationToken> token;
};

TEST(AsyncTaskTokens, ObservationTokenCallsItsCallbackOnce) {
    int calls = 0;
    AsyncTaskObservationToken token([&](AsyncTaskObservationToken&) { ++calls; });
    token.Dispose();
    // A second Dispose must be harmless: calls stays at 1.
    token.Dispose();
    EXPECT_EQ(calls, 1);
}

TEST(AsyncTaskTokens, ChainTokenCancelsItsActiveTaskAndCallsBackOnce) {
    auto first = std::make_shared<CountingState>();
    AsyncChainCancellationToken token(first);
    int callbacks = 0;
    // The callback is separate from the active task given to the constructor. The first Cancel
    // reaches both, the second reaches neither, so both counts stop at 1.
    token.SetOnCancelled([&] { ++callbacks; });
    token.Cancel();
    token.Cancel();
    EXPECT_EQ(first->cancels, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(token.IsCancelled());

    // A link made active after the cancellation keeps running.
    auto later = std::make_shared<CountingState>();
    token.SetActiveTask(later);
    // A callback set after the cancellation is not called either, neither on being set nor by
    // another Cancel, so callbacks keeps the 1 from above.
    token.SetOnCancelled([&] { ++callbacks; });
    token.Cancel();
    EXPECT_EQ(later->cancels, 0);
    EXPECT_EQ(callbacks, 1);
}

TEST(AsyncTaskTokens, CancelledExceptionHasItsTextAndIsNoOperationCancelledException) {
    auto error = NewAsyncTaskCancelledException();
    EXPECT_EQ(MessageOf(error), "Async task was cancelled.");
    EXPECT_TRUE(IsAsyncTaskCancelledException(error));
    // The check is for the task layer's own exception. The general cancellation exception from
    // base must not pass for it.
    EXPECT_FALSE(IsAsyncTaskCancelledException(std::make_exception_ptr(base::OperationCanceledException())));
    std::string caughtAs;
    // Handlers are tried in order, so an exception derived from OperationCanceledException would
    // stop at the first one. Reaching the second shows that code catching only general
    // cancellations will not swallow a cancelled task.
    try {
        std::rethrow_exception(error);
    } catch (const base::OperationCanceledException&) {
        caughtAs = "operation-cancelled";
    } catch (const base::Exception&) {
        caughtAs = "exception";
    }
    EXPECT_EQ(caughtAs, "exception");
}

TEST_F(AsyncTest, ObserveOnEndedTasksTellsBeforeReturning) {
    auto succeeded = IntTask::Completed(7);
    int value = 0;
    // The task has already ended, so the value callback runs before Observe returns. The failure
    // callback may be null when only the value matters.
    succeeded->Observe([&](const int& v) { value = v; }, nullptr);
    EXPECT_EQ(value, 7);

    auto cancelled = IntTask::Pending();
    cancelled->Cancel();
    std::exception_ptr error;
    // A cancelled task reports to the failure callback, with the cancellation exception as its
    // argument. FAIL returns from its function, which works here because the lambda returns void.
    cancelled->Observe([&](const int&) { FAIL() << "a cancelled task has no value"; },
                       [&](std::exception_ptr e) { error = e; });
    EXPECT_TRUE(IsAsyncTaskCancelledException(error));
    EXPECT_EQ(MessageOf(error), "Async task was cancelled.");
}

TEST_F(AsyncTest, ObserverDetachedBeforeTheEndIsNeverTold) {
    auto task = IntTask::Pending();
    int calls = 0;
    // Both callbacks raise the same counter, so being told of either outcome would show. The
    // returned token is the handle for detaching, and it has to be disposed before the task ends,
    // because observers are told inside SetResult.
    auto token = task->Observe([&](const int&) { ++calls; }, [&](std::exception_ptr) { ++calls; });
    token->Dispose();
    task->SetResult(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(AsyncTest, ATaskEndsOnceWhateverArrivesLater) {
    auto task = IntTask::Pending();
    // The first ending wins and returns true. The later attempts return false and leave the value
    // at 1, so the return value tells a caller whether its own call ended the task.
    EXPECT_TRUE(task->SetResult(1));
    EXPECT_FALSE(task->SetResult(2));
    EXPECT_FALSE(task->Cancel());
    EXPECT_FALSE(task->SetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_TRUE(task->IsSuccess());
    EXPECT_EQ(task->Result(), 1);

    // A cancellation exception reports true even when it changes nothing.
    EXPECT_TRUE(task->SetException(NewAsyncTaskCancelledException()));
    EXPECT_TRUE(task->IsSuccess());

    auto pending = IntTask::Pending();
    // On a pending task this exception has the effect of Cancel: the task ends cancelled, not
    // faulted.
    EXPECT_TRUE(pending->SetException(NewAsyncTaskCancelledException()));
    EXPECT_TRUE(pending->IsCancelled());
    // A cancelled task is neither completed nor faulted and holds no exception. Code that polls
    // IsCompleted alone would therefore never see it end and has to check IsCancelled as well.
    EXPECT_FALSE(pending->IsCompleted());
    EXPECT_FALSE(pending->Error());
    EXPECT_FALSE(pending->IsFaulted());
}

TEST_F(AsyncTest, LateValueOfAnEndedTaskIsDisposed) {
    // The immediate dispatcher runs the job inside WithJob, so the task has ended by the time the
    // call returns.
    auto task = AsyncTask<ResourcePtr>::WithJob(
        [](auto&, AsyncTask<ResourcePtr>::Resolve resolve, AsyncTask<ResourcePtr>::Reject) {
            resolve(std::make_shared<Resource>());
            // A second report of the job is a value nobody will use.
            auto late = std::make_shared<Resource>();
            // The first value has ended the task, so this one is disposed before resolve returns.
            // The accepted value must stay untouched, which the check for 0 below covers.
            resolve(late);
            EXPECT_EQ(late->disposed, 1);
        },
        AsyncTaskManager::ImmediateDispatcher());
    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(task->Result()->disposed, 0);
}

TEST_F(AsyncTest, FailedWithAnEmptyExceptionSucceedsWithTheDefault) {
    // A null exception pointer means that nothing went wrong, so the task succeeds with the
    // default of its type, 0 for int.
    auto task = IntTask::Failed(nullptr);
    EXPECT_TRUE(task->IsSuccess());
    EXPECT_EQ(task->Result(), 0);

    // A cancellation exception given to Failed yields a cancelled task rather than a faulted one.
    auto cancelled = IntTask::Failed(NewAsyncTaskCancelledException());
    EXPECT_TRUE(cancelled->IsCancelled());
}

TEST_F(AsyncTest, JobThatThrowsFaultsItsTask) {
    // The job runs during this call, yet its exception does not escape from WithJob. It is kept as
    // the error of the returned task.
    auto task =
        IntTask::WithJob([](auto&, IntTask::Resolve, IntTask::Reject) { throw std::runtime_error("job"); },
                         AsyncTaskManager::ImmediateDispatcher());
    ASSERT_TRUE(task->IsFaulted());
    EXPECT_EQ(MessageOf(task->Error()), "job");
}

TEST_F(AsyncTest, CompletedThenReturnHasSucceededWhenTheCallReturns) {
    // 5 is doubled to 10 and returned as text, so a continuation may change the result type along
    // the chain.
    auto task = IntTask::Completed(5)->ThenReturn([](const int& v) { return std::to_string(v * 2); });
    ASSERT_TRUE(task->IsSuccess());
    EXPECT_EQ(task->Result(), "10");
}

// A.ThenReturn(f).Then(g).Tap(h).RecoverReturn(r), with A ended each way.
TEST_F(AsyncTest, ContinuationChainFollowsTheOutcomeOfItsFirstTask) {
    enum class End { Succeed, Fail, Cancel };
    struct Case {
        End end;
        bool fCalled, gCalled, hCalled, rCalled;
        bool lastSucceeds, lastCancelled;
    };
    // On failure f and g are skipped, h still runs because Tap is called for either outcome, and r
    // turns the failure into a success, so the last task succeeds. On cancellation h runs too, but
    // r is not asked: recovery applies to failures, and the last task ends cancelled.
    const Case cases[] = {
        {End::Succeed, true, true, true, false, true, false},
        {End::Fail, false, false, true, true, true, false},
        {End::Cancel, false, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        auto error = std::make_exception_ptr(std::runtime_error("E"));
        // Declared inside the loop so that each case starts with no call recorded.
        bool f = false, g = false, h = false, r = false;
        std::exception_ptr seenByRecover;
        auto a = IntTask::Pending();
        auto last = a->ThenReturn([&](const int& v) {
                         f = true;
                         return v + 1;
                     })
                        ->Then([&](const int&) { g = true; })
                        ->Tap([&](const std::shared_ptr<AsyncTask<VoidResult>>& t) {
                            h = true;
                            if (c.end == End::Fail) {
                                EXPECT_TRUE(t->IsFaulted());
                                EXPECT_EQ(t->Error(), error);
                            }
                            if (c.end == End::Cancel) {
                                EXPECT_TRUE(t->IsCancelled());
                            }
                        })
                        ->RecoverReturn([&](std::exception_ptr e) {
                            r = true;
                            seenByRecover = e;
                            // Recovery has to supply a value of the chain's current type. Then
                            // returns nothing, so that type is VoidResult here.
                            return VoidResult{};
                        });
        // Immediate continuations run to the end inside the ending call.
        if (c.end == End::Succeed)
            a->SetResult(1);
        if (c.end == End::Fail)
            a->SetException(error);
        if (c.end == End::Cancel)
            a->Cancel();
        EXPECT_EQ(f, c.fCalled);
        EXPECT_EQ(g, c.gCalled);
        EXPECT_EQ(h, c.hCalled);
        EXPECT_EQ(r, c.rCalled);
        // In the other cases seenByRecover is still null, so it can only be compared when r has
        // run.
        if (c.rCalled) {
            EXPECT_EQ(seenByRecover, error);
        }
        EXPECT_EQ(last->IsSuccess(), c.lastSucceeds);
        EXPECT_EQ(last->IsCancelled(), c.lastCancelled);
        if (c.lastCancelled) {
            EXPECT_FALSE(last->IsCompleted());
            EXPECT_FALSE(last->Error());
        }
    }
}

TEST_F(AsyncTest, FailureWithoutRecoveryReachesTheEndAsTheSameException) {
    auto error = std::make_exception_ptr(std::runtime_error("E"));
    auto a = IntTask::Pending();
    auto last = a->ThenReturn([](const int& v) { return v; })->Then([](const int&) {});
    a->SetException(error);
    ASSERT_TRUE(last->IsFaulted());
    // Two exception pointers are equal only if they refer to the same exception object, so a copy
    // or a wrapper with the same text would fail here.
    EXPECT_EQ(last->Error(), error);
}

TEST_F(AsyncTest, ExceptionsThrownByContinuationsEndTheirResultTask) {
    // The return type is spelled out because a body that only throws would be deduced as void.
    auto failed = IntTask::Completed(1)->ThenReturn([](const int&) -> int { throw std::runtime_error("f"); });
    ASSERT_TRUE(failed->IsFaulted());
    EXPECT_EQ(MessageOf(failed->Error()), "f");

    // Tap leaves the value alone, but an exception from it replaces the success of the task before
    // it.
    auto tapFailed =
        IntTask::Completed(1)->Tap([](const std::shared_ptr<IntTask>&) { throw std::runtime_error("h"); });
    ASSERT_TRUE(tapFailed->IsFaulted());
    EXPECT_EQ(MessageOf(tapFailed->Error()), "h");

    // Throwing the cancellation exception is a way for a continuation to cancel its result task,
    // which then does not count as faulted.
    auto cancelled =
        IntTask::Completed(1)->ThenReturn([](const int&) -> int { throw AsyncTaskCancelledException(); });
    EXPECT_TRUE(cancelled->IsCancelled());

    // ThenExecute adopts the returned task's outcome, failure included.
    auto inner = IntTask::Pending();
    // The source has already succeeded with 1, but the adopted task stays pending until inner ends
    // and then takes its 9.
    auto adopted = IntTask::Completed(1)->ThenExecute([&](const int&) { return inner; });
    EXPECT_FALSE(adopted->IsCompleted());
    inner->SetResult(9);
    ASSERT_TRUE(adopted->IsSuccess());
    EXPECT_EQ(adopted->Result(), 9);
}

TEST_F(AsyncTest, RecoverExecuteTurnsAFailureIntoATask) {
    auto recovered = IntTask::Failed(std::make_exception_ptr(std::runtime_error("E")))
                         ->RecoverExecute([](std::exception_ptr) { return IntTask::Completed(42); });
    ASSERT_TRUE(recovered->IsSuccess());
    EXPECT_EQ(recovered->Result(), 42);

    // A success passes RecoverExecute unchanged, so kept holds 3 and not the 0 offered below.
    auto kept = IntTask::Completed(3)->RecoverExecute([](std::exception_ptr) -> std::shared_ptr<IntTask> {
        // ADD_FAILURE records the failure and carries on. FAIL would need a void function, and
        // this lambda has to return a task.
        ADD_FAILURE() << "a success needs no recovery";
        return IntTask::Completed(0);
    });
    ASSERT_TRUE(kept->IsSuccess());
    EXPECT_EQ(kept->Result(), 3);
}

TEST_F(AsyncTest, CancelChainWhileTheFirstJobRunsWaitsForItAndDisposesItsLateValue) {
    // Keeping the resolve function makes the job count as still running after its lambda has
    // returned. The immediate dispatcher runs that lambda inside WithJob, so this is set before
    // the chain is built.
    AsyncTask<ResourcePtr>::Resolve resolveLater;
    auto first = AsyncTask<ResourcePtr>::WithJob(
        [&](auto&, AsyncTask<ResourcePtr>::Resolve resolve, AsyncTask<ResourcePtr>::Reject) {
            resolveLater = std::move(resolve);
        },
        AsyncTaskManager::ImmediateDispatcher());
    bool mapped = false, tapped = false;
    auto second = first->ThenReturn([&](const ResourcePtr& r) {
        mapped = true;
        return r;
    });
    auto third = second->Tap([&](const std::shared_ptr<AsyncTask<ResourcePtr>>&) { tapped = true; });
    auto last = third->Then([](const ResourcePtr&) {});

    // The request goes in at the last link and reaches the first, which is the active one. It is
    // marked cancelled at once, but the links behind it hear nothing until its job reports back.
    last->CancelChain();
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_FALSE(second->IsCancelled());
    EXPECT_FALSE(tapped);
    EXPECT_FALSE(last->IsCancelled());

    auto late = std::make_shared<Resource>();
    // This report disposes of the unwanted value and ends the wait. The cancellation then runs
    // down the chain inside this call: the mapping is skipped, Tap is called, and the remaining
    // links end cancelled.
    resolveLater(late);
    EXPECT_EQ(late->disposed, 1);
    EXPECT_FALSE(mapped);
    EXPECT_TRUE(tapped);
    // The tasks have different result types, so they are checked through their common interface.
    // The shared pointers above keep the raw pointers valid.
    for (auto* t : {static_cast<IAsyncTaskExecutionState*>(first.get()),
                    static_cast<IAsyncTaskExecutionState*>(second.get()),
                    static_cast<IAsyncTaskExecutionState*>(third.get()),
                    static_cast<IAsyncTaskExecutionState*>(last.get())}) {
        EXPECT_TRUE(t->IsCancelled());
        EXPECT_FALSE(t->IsCompleted());
    }
}

TEST_F(AsyncTest, CancelChainReachesTheTaskAContinuationIsWaitingFor) {
    auto inner = IntTask::Pending();
    auto a = IntTask::Completed(1);
    // The first task has ended, so the chain's active task is now inner. Having no job to wait
    // for, inner passes its cancellation on within CancelChain, while the success of the first
    // task stands.
    auto last = a->ThenExecute([&](const int&) { return inner; })->ThenReturn([](const int& v) { return v; });
    last->CancelChain();
    EXPECT_TRUE(inner->IsCancelled());
    EXPECT_TRUE(last->IsCancelled());
    EXPECT_TRUE(a->IsSuccess());
}

TEST_F(AsyncTest, CancelChainOnAnEndedTaskDoesNothing) {
    auto task = IntTask::Completed(1);
    task->CancelChain();
    // The token is checked as well as the task: the request is dropped, not remembered for later.
    EXPECT_FALSE(task->CancellationToken()->IsCancelled());
    EXPECT_TRUE(task->IsSuccess());
}

TEST_F(AsyncTest, ObserversAreToldOnceInOrderAndTheContinuationLast) {
    auto task = IntTask::Pending();
    std::vector<std::string> order;
    task->Observe([&](const int&) { order.push_back("o1"); }, nullptr);
    // Registered between the two observers but called after both, so the continuation can rely on
    // observers having been told.
    task->Chain([&](const int&, std::exception_ptr) { order.push_back("chain"); },
                AsyncTaskManager::ImmediateDispatcher());
    task->Observe([&](const int&) { order.push_back("o2"); }, nullptr);
    task->SetResult(1);
    // Neither this nor the Cancel below may tell anyone again, so each name appears once in the
    // list.
    task->SetResult(2);
    task->Cancel();
    EXPECT_EQ(order, (std::vector<std::string>{"o1", "o2", "chain"}));
}

TEST_F(AsyncTest, ObserverThatThrowsReachesTheEnderAfterTheOthersWereTold) {
    auto task = IntTask::Pending();
    int told = 0;
    // Registered first, so an exception that stopped the round would leave told at 0 and the
    // continuation pending.
    task->Observe([&](const int&) { throw std::runtime_error("observer"); }, nullptr);
    task->Observe([&](const int&) { ++told; }, nullptr);
    auto next = task->ThenReturn([](const int& v) { return v; });
    // The exception comes out of SetResult only after the other observer and the continuation have
    // been served.
    EXPECT_THROW(task->SetResult(1), std::runtime_error);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(next->IsSuccess());
    // The task has ended despite the exception, so a new observer is told at once and told rises
    // from 1 to 2.
    task->Observe([&](const int&) { ++told; }, nullptr);
    EXPECT_EQ(told, 2);
}

TEST_F(AsyncTest, SecondContinuationOnAPendingTaskIsRefused) {
    auto task = IntTask::Pending();
    auto first = task->ThenReturn([](const int& v) { return v + 1; });
    // A pending task holds one continuation. The second is refused with an exception and the first
    // stays in place, giving 1 + 1 = 2 below.
    EXPECT_THROW(task->ThenReturn([](const int& v) { return v + 2; }), base::InvalidOperationException);
    task->SetResult(1);
    ASSERT_TRUE(first->IsSuccess());
    EXPECT_EQ(first->Result(), 2);

    // Once told, the slot is free again, and an ended task runs the new one at once.
    auto again = task->ThenReturn([](const int& v) { return v + 3; });
    ASSERT_TRUE(again->IsSuccess());
    // The continuation gets the task's own result, so this is 1 + 3 and does not build on the 2
    // from the first one.
    EXPECT_EQ(again->Result(), 4);
}

TEST_F(AsyncTest, MissingDispatchersAreWarnedAbout) {
    engine::LogRecorder log;
    // Without a dispatcher the job is never started, so the task stays pending and only the
    // warning tells of it.
    auto never =
        IntTask::WithJob([](auto&, IntTask::Resolve resolve, IntTask::Reject) { resolve(1); }, nullptr);
    EXPECT_FALSE(never->IsCompleted());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "Dispatcher is not present for the task. The task won't be executed."));

    bool told = false;
    // The task has already ended, but a null dispatcher does not mean running at once: the outcome
    // is not delivered.
    IntTask::Completed(1)->Chain([&](const int&, std::exception_ptr) { told = true; }, nullptr);
    EXPECT_FALSE(told);
    EXPECT_TRUE(
        log.Contains(engine::LogType::Warning,
                     "Observer queue is not present for the observer. The task result won't be propagated."));
}

TEST_F(AsyncTest, ContinuationsRunOnTheDispatcherTheirNameChooses) {
    const auto mainThread = std::this_thread::get_id();
    auto source = IntTask::Pending();
    // Atomic because a worker thread writes it. mainRanOn can be a plain variable, as it is
    // written by the thread that steps the frames.
    std::atomic<bool> workerRanOffMain{false};
    auto onWorker = source->ThenReturnOnWorkerThread([&](const int& v) {
        workerRanOffMain = std::this_thread::get_id() != mainThread;
        return v;
    });
    std::thread::id mainRanOn;
    auto onMain = onWorker->ThenOnMain([&](const int&) { mainRanOn = std::this_thread::get_id(); });
    source->SetResult(1);
    // The main thread continuation is run by stepping frames, so this thread must keep stepping.
    // Simply blocking here would leave it waiting in the queue.
    ASSERT_TRUE(RunUntil([&] { return onMain->IsCompleted(); }));
    EXPECT_TRUE(workerRanOffMain);
    EXPECT_EQ(mainRanOn, mainThread);
    EXPECT_TRUE(onMain->IsSuccess());
}

}  // namespace
}  // namespace ql
