#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>

#include "base/detail/RingQueue.h"
#include "tests/support/AllocationCounter.h"

namespace ql::base::detail {
namespace {

TEST(RingQueue, KeepsFirstInFirstOutThroughWrapsAndGrowth) {
    // Bursts of pushes and pops in random proportions, so the queue grows
    // while its first item sits anywhere in the buffer; a deque is the model.
    std::mt19937 random(12345);
    RingQueue<std::unique_ptr<int>> queue;
    std::deque<int> model;
    int next = 0;
    for (int burst = 0; burst < 400; ++burst) {
        const int pushes = static_cast<int>(random() % 40);
        const int pops = static_cast<int>(random() % 40);
        for (int i = 0; i < pushes; ++i) {
            queue.push(std::make_unique<int>(next));
            model.push_back(next++);
        }
        for (int i = 0; i < pops && !model.empty(); ++i) {
            std::unique_ptr<int> item = queue.pop();
            ASSERT_TRUE(item) << "a slot lost its item";
            ASSERT_EQ(*item, model.front());
            model.pop_front();
        }
        ASSERT_EQ(queue.size(), model.size());
        ASSERT_EQ(queue.empty(), model.empty());
    }
    EXPECT_GT(next, 5000);
}

TEST(RingQueue, SteadyTrafficAllocatesNothing) {
    RingQueue<std::int64_t> queue;
    for (int i = 0; i < 100; ++i) queue.push(i);  // grows to its working size
    for (int i = 0; i < 100; ++i) queue.pop();
    const std::int64_t before = test::AllocationCount();
    std::int64_t sum = 0;
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 50; ++i) queue.push(i);
        for (int i = 0; i < 50; ++i) sum += queue.pop();
    }
    EXPECT_EQ(test::AllocationCount() - before, 0);
    EXPECT_EQ(sum, 1000 * (49 * 50 / 2));
}

TEST(RingQueue, SwapExchangesContentsInOrder) {
    RingQueue<int> a;
    RingQueue<int> b;
    for (int i = 0; i < 20; ++i) a.push(i);
    for (int i = 0; i < 15; ++i) a.pop();  // a's first item is now mid-buffer
    b.push(100);
    a.swap(b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a.pop(), 100);
    ASSERT_EQ(b.size(), 5u);
    for (int i = 15; i < 20; ++i) EXPECT_EQ(b.pop(), i);
    EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace ql::base::detail
