#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/async/AsyncTask.h"
#include "core/async/EnumerableAsyncTaskExtensions.h"
#include "core/async/SharedAsyncTask.h"
#include "tests/core/async/AsyncTestFixture.h"

namespace ql {
namespace {

using test::AsyncTest;
using IntTask = AsyncTask<int>;

// Each round ends a task on one thread while another cancels what depends on
// it; a lock held across either side's callbacks would deadlock or show as a
// lock-order inversion under ThreadSanitizer. The rounds are few enough to
// stay within a few seconds there.
constexpr int Rounds = 300;

template <class A, class B>
void RaceOnce(A first, B second) {
    std::atomic<int> ready{0};
    auto run = [&ready](auto& work) {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        work();
    };
    std::thread t1([&] { run(first); });
    std::thread t2([&] { run(second); });
    t1.join();
    t2.join();
}

TEST_F(AsyncTest, ChainEndedAndCancelledFromTwoThreadsEndsEveryLinkOnce) {
    for (int round = 0; round < Rounds; ++round) {
        auto first = IntTask::Pending();
        std::atomic<int> taps{0};
        auto last = first->ThenReturn([](const int& v) { return v + 1; })
                        ->Tap([&](const std::shared_ptr<IntTask>&) { ++taps; })
                        ->Then([](const int&) {});
        RaceOnce([&] { first->SetResult(1); }, [&] { last->CancelChain(); });
        ASSERT_TRUE(last->IsSuccess() || last->IsCancelled()) << "round " << round;
        // A cancel that lands on the tap's own link after it became active
        // and before its callback ran ends that link without the callback;
        // otherwise the tap runs exactly once, also for a cancelled source.
        EXPECT_LE(taps.load(), 1);
        if (last->IsSuccess()) {
            EXPECT_EQ(taps.load(), 1);
        }
    }
}

TEST_F(AsyncTest, SharedLoadEndedWhileItsCallersLeaveOnAnotherThread) {
    for (int round = 0; round < Rounds; ++round) {
        std::shared_ptr<IntTask> load;
        std::atomic<int> failures{0};
        SharedAsyncTask<int> shared{[&] {
                                        load = IntTask::Pending();
                                        return load;
                                    },
                                    nullptr, [&](std::exception_ptr) { ++failures; }};
        std::vector<std::shared_ptr<IntTask>> callers{shared.Connect(), shared.Connect(), shared.Connect()};
        RaceOnce([&] { load->SetResult(5); },
                 [&] {
                     for (auto& c : callers)
                         c->CancelChain();
                 });
        for (auto& c : callers) {
            ASSERT_TRUE(c->IsSuccess() || c->IsCancelled()) << "round " << round;
            if (c->IsSuccess()) {
                EXPECT_EQ(c->Result(), 5);
            }
        }
        EXPECT_LE(failures.load(), 1);
        EXPECT_FALSE(shared.IsActive());
    }
}

TEST_F(AsyncTest, JoinEndedByItsMembersWhileCancelledOnAnotherThread) {
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::shared_ptr<IntTask>> members{IntTask::Pending(), IntTask::Pending(),
                                                      IntTask::Pending()};
        auto join = WaitAll(members);
        RaceOnce(
            [&] {
                for (auto& m : members)
                    m->SetResult(1);
            },
            [&] { join->CancelChain(); });
        ASSERT_TRUE(join->IsSuccess() || join->IsCancelled()) << "round " << round;
        for (auto& m : members)
            EXPECT_TRUE(m->IsCompleted() || m->IsCancelled());
    }
}

}  // namespace
}  // namespace ql
