/*
 * Checks that an AsyncSemaphore hands its counts to waiters in order, drops cancelled waits and
 * respects its maximum, by looking at task states directly after each call.
 */
#include <gtest/gtest.h>

#include "base/AsyncSemaphore.h"
#include "base/CancellationTokenSource.h"
#include "base/Exceptions.h"
#include "base/Task.h"

namespace {

using namespace ql::base;

TEST(AsyncSemaphore, ServesWaitersInArrivalOrder) {
    AsyncSemaphore semaphore(1);
    Task<> first = semaphore.WaitAsync();
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    Task<> second = semaphore.WaitAsync();
    Task<> third = semaphore.WaitAsync();
    EXPECT_FALSE(second.IsCompleted());
    semaphore.Release();
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_FALSE(third.IsCompleted());
    // One of the two counts goes to the third waiter and the other stays, hence a count of 1.
    semaphore.Release(2);
    EXPECT_TRUE(third.IsCompletedSuccessfully());
    EXPECT_EQ(semaphore.CurrentCount(), 1);
}

TEST(AsyncSemaphore, CancelledWaitTakesNoCount) {
    AsyncSemaphore semaphore(0);
    CancellationTokenSource cts;
    Task<> cancelled = semaphore.WaitAsync(cts.Token());
    Task<> next = semaphore.WaitAsync();
    cts.Cancel();
    EXPECT_TRUE(cancelled.IsCanceled());
    // The cancelled wait has left the queue, so the next release reaches the other one.
    EXPECT_EQ(semaphore.WaiterCount(), 1);
    semaphore.Release();
    EXPECT_TRUE(next.IsCompletedSuccessfully());
    EXPECT_TRUE(semaphore.WaitAsync(cts.Token()).IsCanceled());
}

TEST(AsyncSemaphore, ReleasePastTheMaximumIsRefused) {
    AsyncSemaphore semaphore(1, 2);
    semaphore.Release();
    // The count is already 2, the maximum, and the refused call must not change it.
    EXPECT_THROW(semaphore.Release(), InvalidOperationException);
    EXPECT_EQ(semaphore.CurrentCount(), 2);
}

}  // namespace
