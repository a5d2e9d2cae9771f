#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/QueueSynchronizationContext.h"
#include "base/Task.h"
#include "tests/support/AllocationCounter.h"

namespace ql::base {
namespace {

// Work whose closure is Bytes bytes: a counter and data it adds in.
template <std::size_t Bytes>
struct Work {
    long* sum;
    std::array<unsigned char, Bytes - sizeof(long*)> data{};
    void operator()() const {
        for (unsigned char b : data) *sum += b;
        *sum += 1;
    }
};

// Allocations per item of steady post-and-drain rounds, once the queues
// have reached their size.
template <std::size_t Bytes>
double PostAllocationsPerItem() {
    static_assert(sizeof(Work<Bytes>) == Bytes);
    constexpr int kBatch = 32;
    constexpr int kRounds = 20;
    QueueSynchronizationContext context;
    long sum = 0;
    const auto round = [&] {
        for (int i = 0; i < kBatch; ++i) context.Post(Work<Bytes>{&sum});
        EXPECT_EQ(context.Drain(), static_cast<std::size_t>(kBatch));
    };
    round();  // the queue and the drained batch each reach their size
    round();
    const std::int64_t before = test::AllocationCount();
    for (int r = 0; r < kRounds; ++r) round();
    const std::int64_t allocations = test::AllocationCount() - before;
    EXPECT_EQ(sum, (kRounds + 2) * kBatch) << "every posted item ran once";
    return static_cast<double>(allocations) / (kBatch * kRounds);
}

TEST(PostingAllocation, WorkOfUpToSixtyFourBytesIsPostedWithoutAllocating) {
    EXPECT_EQ(PostAllocationsPerItem<16>(), 0);
    EXPECT_EQ(PostAllocationsPerItem<24>(), 0);
    EXPECT_EQ(PostAllocationsPerItem<48>(), 0);
    EXPECT_EQ(PostAllocationsPerItem<64>(), 0);
    EXPECT_EQ(PostAllocationsPerItem<80>(), 1) << "a larger capture takes one block, and only one";
}

TEST(PostingAllocation, ContinuationOfUpToSixtyFourBytesAddsNoAllocation) {
    // What a task and its source cost themselves is measured with an empty
    // continuation; a continuation capturing 64 bytes must add nothing.
    long sum = 0;
    const auto cost = [&](auto continuation) {
        const std::int64_t before = test::AllocationCount();
        TaskCompletionSource<> source;
        source.GetTask().OnCompleted(std::move(continuation));
        source.SetResult();
        return test::AllocationCount() - before;
    };
    const std::int64_t bare = cost([] {});
    EXPECT_EQ(cost(Work<64>{&sum}), bare);
    EXPECT_EQ(cost(Work<80>{&sum}), bare + 1);
    EXPECT_EQ(sum, 2);
}

}  // namespace
}  // namespace ql::base
