/*
 * Checks how a cancellation source, the tokens taken from it and the registrations on those tokens
 * behave together, on one thread and across several. The callbacks write to locals of the test, so
 * the effect of a cancel is read straight from those locals. Threads capture the source by value,
 * and such a copy cancels the same state as the original. Where a callback must be caught midway,
 * a TaskCompletionSource holds it there until another thread releases it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/CancellationTokenSource.h"
#include "base/Exceptions.h"
#include "base/Task.h"

namespace {

using namespace ql::base;

TEST(Cancellation, CallbacksRunNewestFirstAndAThrowingOneDoesNotStopTheOthers) {
    CancellationTokenSource cts;
    std::string order;
    auto r1 = cts.Token().Register([&] { order += "1"; });
    auto r2 = cts.Token().Register([&] {
        order += "2";
        throw FormatException("second");
    });
    // Registered last, so it runs first, and its IOException is the one Cancel rethrows once r2
    // and r1 have run too. The FormatException of r2 must not win, as the catch below would let it
    // through.
    auto r3 = cts.Token().Register([&] {
        order += "3";
        throw IOException("third");
    });
    try {
        cts.Cancel();
        FAIL() << "the first exception is rethrown";
    } catch (const IOException&) {
    }
    EXPECT_EQ(order, "321");
    cts.Cancel();  // a second cancel runs nothing
    EXPECT_EQ(order, "321");
}

TEST(Cancellation, RegisteringOnACancelledTokenRunsAtOnceAndNoneNeverCancels) {
    CancellationTokenSource cts;
    cts.Cancel();
    bool ran = false;
    // The source is already cancelled, so the lambda runs inside Register and ran is set without a
    // further Cancel.
    auto r = cts.Token().Register([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
    bool never = false;
    auto n = CancellationToken::None().Register([&] { never = true; });
    EXPECT_FALSE(never);
    EXPECT_THROW(cts.Token().ThrowIfCancellationRequested(), OperationCanceledException);
}

TEST(Cancellation, DisposedRegistrationDoesNotRunAndDisposeFromInsideItsCallbackReturns) {
    CancellationTokenSource cts;
    bool removed = false;
    {
        // Nothing calls Dispose here: the end of r's scope alone must take the callback out before
        // the cancel.
        auto r = cts.Token().Register([&] { removed = true; });
    }
    // Declared ahead of the Register call so that the lambda can refer to it; the assignment is
    // done before Cancel runs the callback.
    CancellationTokenRegistration self;
    bool ran = false;
    self = cts.Token().Register([&] {
        ran = true;
        self.Dispose();  // must not wait for itself
    });
    cts.Cancel();
    EXPECT_FALSE(removed);
    EXPECT_TRUE(ran);
}

TEST(Cancellation, DisposeWaitsForACallbackRunningOnAnotherThread) {
    CancellationTokenSource cts;
    std::atomic<bool> inCallback{false}, callbackDone{false};
    TaskCompletionSource<> release;
    auto registration = cts.Token().Register([&] {
        inCallback = true;
        release.GetTask().Wait();
        callbackDone = true;
    });
    std::thread canceller([cts]() mutable { cts.Cancel(); });
    while (!inCallback) std::this_thread::yield();
    std::thread releaser([release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.SetResult();
    });
    // The spin on inCallback made sure the callback has started, and it stays blocked for about 20
    // ms more. A Dispose that did not wait would return with callbackDone still false.
    registration.Dispose();
    EXPECT_TRUE(callbackDone.load());
    canceller.join();
    releaser.join();
}

TEST(Cancellation, RacingCancelsRunEachCallbackOnce) {
    for (int round = 0; round < 50; ++round) {
        CancellationTokenSource cts;
        std::atomic<int> calls{0};
        std::vector<CancellationTokenRegistration> registrations;
        for (int i = 0; i < 4; ++i) registrations.push_back(cts.Token().Register([&] { ++calls; }));
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back([cts]() mutable { cts.Cancel(); });
        for (auto& t : threads) t.join();
        // Four callbacks and four cancelling threads: one run each gives 4, while a run per
        // canceller would give 16.
        EXPECT_EQ(calls.load(), 4);
    }
}

TEST(Cancellation, LinkedSourceFollowsAnyOfItsTokens) {
    CancellationTokenSource a, b;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource({a.Token(), b.Token()});
    EXPECT_FALSE(linked.IsCancellationRequested());
    b.Cancel();
    EXPECT_TRUE(linked.IsCancellationRequested());
    // Cancellation passes from a token to the linked source, not back to the other tokens it was
    // built from.
    EXPECT_FALSE(a.IsCancellationRequested());
}

TEST(Cancellation, CancelAfterCancelsOnThePool) {
    CancellationTokenSource cts;
    TaskCompletionSource<> seen;
    auto r = cts.Token().Register([seen] { seen.TrySetResult(); });
    cts.CancelAfter(10);
    // The time limit turns a timer that does not fire into a failed check instead of a hang.
    EXPECT_TRUE(seen.GetTask().Wait(std::chrono::seconds(5)));
}

}  // namespace
