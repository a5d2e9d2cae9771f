/*
 * Checks how one load is shared by several callers, each of whom gets a task of their own from
 * Connect. The first Connect starts the load, and its outcome goes to the owner's callbacks and
 * then to the callers. A success or failure is stored and served to later callers, whereas a
 * cancelled load is forgotten and the next Connect starts another. The loads are mostly pending
 * tasks ended by hand, so results can be checked right after the ending call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/async/AsyncTask.h"
#include "core/async/AsyncTaskCancelledException.h"
#include "core/async/SharedAsyncTask.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using test::AsyncTest;
using IntTask = AsyncTask<int>;

// Counts its disposals, so a late value that is released twice is noticed as well as one that is
// never released.
struct Resource {
    std::atomic<int> disposed{0};
    void Dispose() { ++disposed; }
};
using ResourcePtr = std::shared_ptr<Resource>;

// A shared load over loads that the test ends by hand, with its callbacks
// recorded.
struct SharedLoadFixture {
    // Gets one entry per started load, so its size tells whether Connect started a new one.
    std::vector<std::shared_ptr<IntTask>> loads;
    std::vector<int> successes;
    std::vector<std::exception_ptr> failures;
    // Declared last so that the vectors its callbacks use are built before it and destroyed after
    // it. The callbacks capture this, so the fixture must stay where it was created.
    SharedAsyncTask<int> shared{[this] {
                                    loads.push_back(IntTask::Pending());
                                    return loads.back();
                                },
                                [this](const int& v) { successes.push_back(v); },
                                [this](std::exception_ptr e) { failures.push_back(e); }};
};

TEST_F(AsyncTest, SharedLoadServesThreeCallersWithOneLoad) {
    SharedLoadFixture f;
    auto a = f.shared.Connect();
    auto b = f.shared.Connect();
    auto c = f.shared.Connect();
    ASSERT_EQ(f.loads.size(), 1u);
    EXPECT_TRUE(f.shared.IsActive());

    // One ending serves all three callers inside this call, while the owner's callback is called
    // once.
    f.loads[0]->SetResult(12);
    for (const auto& t : {a, b, c}) {
        ASSERT_TRUE(t->IsSuccess());
        EXPECT_EQ(t->Result(), 12);
    }
    EXPECT_EQ(f.successes, std::vector<int>{12});
    EXPECT_FALSE(f.shared.IsActive());

    // Served at once from the stored outcome, without a new load.
    auto later = f.shared.Connect();
    ASSERT_TRUE(later->IsSuccess());
    EXPECT_EQ(later->Result(), 12);
    EXPECT_EQ(f.loads.size(), 1u);
}

TEST_F(AsyncTest, SharedLoadCallsTheOwnerBeforeItsCallersEnd) {
    std::shared_ptr<IntTask> load = IntTask::Pending();
    std::shared_ptr<IntTask> caller;
    bool callerEndedFirst = true;
    // The owner's callback looks at the caller's task, so the load may only end after Connect has
    // returned and caller is set. The failure callback can be left out.
    SharedAsyncTask<int> shared{[&] { return load; },
                                [&](const int&) { callerEndedFirst = caller->IsCompleted(); }};
    caller = shared.Connect();
    load->SetResult(1);
    EXPECT_FALSE(callerEndedFirst);
    EXPECT_TRUE(caller->IsSuccess());
}

TEST_F(AsyncTest, SharedLoadCancelledOnlyWhenItsLastCallerLeaves) {
    SharedLoadFixture f;
    auto a = f.shared.Connect();
    auto b = f.shared.Connect();
    // One caller remains, so leaving ends just this caller's task. The load goes on and the owner
    // is not told.
    a->CancelChain();
    EXPECT_TRUE(a->IsCancelled());
    EXPECT_FALSE(f.loads[0]->IsCancelled());
    EXPECT_TRUE(f.failures.empty());

    // With the last caller gone the load itself is cancelled, and the owner hears of it once,
    // through the failure callback.
    b->CancelChain();
    EXPECT_TRUE(b->IsCancelled());
    EXPECT_TRUE(f.loads[0]->IsCancelled());
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_TRUE(IsAsyncTaskCancelledException(f.failures[0]));
    EXPECT_FALSE(f.shared.IsActive());

    // The cancellation was not stored, so this starts a second load instead of being served a
    // cancelled result.
    auto again = f.shared.Connect();
    ASSERT_EQ(f.loads.size(), 2u);
    f.loads[1]->SetResult(4);
    EXPECT_EQ(again->Result(), 4);
}

TEST_F(AsyncTest, SharedLoadKeepsServingTheCallerThatStayed) {
    SharedLoadFixture f;
    auto leaving = f.shared.Connect();
    auto staying = f.shared.Connect();
    leaving->CancelChain();
    // The result reaches the remaining caller and does not revive the one that left.
    f.loads[0]->SetResult(2);
    EXPECT_TRUE(leaving->IsCancelled());
    ASSERT_TRUE(staying->IsSuccess());
    EXPECT_EQ(staying->Result(), 2);
}

TEST_F(AsyncTest, SharedLoadFailureIsStoredAndServedAsTheSameException) {
    SharedLoadFixture f;
    auto a = f.shared.Connect();
    auto b = f.shared.Connect();
    auto error = std::make_exception_ptr(std::runtime_error("E"));
    f.loads[0]->SetException(error);
    EXPECT_EQ(a->Error(), error);
    EXPECT_EQ(b->Error(), error);
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_EQ(f.failures[0], error);

    // A failure is stored like a success: the later caller gets the same exception object and no
    // new attempt is made.
    auto later = f.shared.Connect();
    ASSERT_TRUE(later->IsFaulted());
    EXPECT_EQ(later->Error(), error);
    EXPECT_EQ(f.loads.size(), 1u);
}

TEST_F(AsyncTest, SharedLoadThatEndsCancelledIsNotStored) {
    SharedLoadFixture f;
    auto a = f.shared.Connect();
    // Here the load ends cancelled by itself while a caller is still connected. The caller is
    // cancelled with it, and again nothing is stored.
    f.loads[0]->Cancel();
    EXPECT_TRUE(a->IsCancelled());
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_TRUE(IsAsyncTaskCancelledException(f.failures[0]));
    auto b = f.shared.Connect();
    EXPECT_EQ(f.loads.size(), 2u);
    EXPECT_FALSE(b->IsCompleted());
}

TEST_F(AsyncTest, SharedLoadThatHasAlreadyEndedIsServedInsideConnect) {
    int calls = 0;
    SharedAsyncTask<int> shared{[&] {
        ++calls;
        return IntTask::Completed(3);
    }};
    auto a = shared.Connect();
    ASSERT_TRUE(a->IsSuccess());
    EXPECT_EQ(a->Result(), 3);
    // Served from the outcome stored by the first Connect, so the loader is not run again and
    // calls stays at 1.
    EXPECT_EQ(shared.Connect()->Result(), 3);
    EXPECT_EQ(calls, 1);
}

TEST_F(AsyncTest, AbandonedSharedLoadHasItsLateValueDisposed) {
    AsyncTask<ResourcePtr>::Resolve resolveLater;
    SharedAsyncTask<ResourcePtr> shared{[&] {
        return AsyncTask<ResourcePtr>::WithJob(
            [&](auto&, AsyncTask<ResourcePtr>::Resolve resolve, AsyncTask<ResourcePtr>::Reject) {
                // Kept so that the load is still unfinished when its only caller leaves.
                resolveLater = std::move(resolve);
            },
            AsyncTaskManager::ImmediateDispatcher());
    }};
    auto caller = shared.Connect();
    caller->CancelChain();
    // The shared load is inactive at once, without waiting for the job to report.
    EXPECT_FALSE(shared.IsActive());
    auto late = std::make_shared<Resource>();
    // Nobody is left to take this value, so it is disposed once inside the call and the caller's
    // task stays cancelled.
    resolveLater(late);
    EXPECT_EQ(late->disposed, 1);
    EXPECT_TRUE(caller->IsCancelled());
}

}  // namespace
}  // namespace ql
