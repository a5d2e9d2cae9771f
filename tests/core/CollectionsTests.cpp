/*
 * Exercises the index pool, the binary heap and the views over memory that somebody else owns. The
 * lists, spans and refs here are laid over local arrays, so the tests can look at the array itself
 * to see where a write landed and what a removal left behind. The heap tests pair each value with
 * a priority and check the order of extraction, the growth of the block and its reuse after Clear.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "core/collections/IndexPool.h"
#include "core/collections/MinHeap.h"
#include "core/collections/UnsafeList.h"
#include "core/collections/UnsafeRef.h"
#include "core/collections/UnsafeSpan.h"

namespace ql {
namespace {

TEST(IndexPoolTests, HandsOutFreshIndicesThenMostRecentlyReleasedFirst) {
    IndexPool pool(4);
    EXPECT_EQ(pool.Get(), 0);
    EXPECT_EQ(pool.Get(), 1);
    EXPECT_EQ(pool.Get(), 2);
    // Released indices come back last in, first out: 1 then 0 go in, so 0 then 1 come out. With
    // none left to reuse, the next Get continues the fresh sequence at 3.
    pool.Release(1);
    pool.Release(0);
    EXPECT_EQ(pool.Get(), 0);
    EXPECT_EQ(pool.Get(), 1);
    EXPECT_EQ(pool.Get(), 3);
    EXPECT_GE(pool.Capacity(), 4);
}

TEST(MinHeapTests, ExtractsInPriorityOrder) {
    MinHeap<int> heap(1024);
    heap.Insert(5, 50);
    heap.Insert(1, 10);
    heap.Insert(3, 30);
    heap.Insert(1, 11);
    EXPECT_EQ(heap.Count(), 4);
    EXPECT_EQ(heap.PeekPriority(), 1.0f);

    // A braced list evaluates its elements left to right, so the two extractions run in a fixed
    // order. The two values share priority 1 and the heap promises no order between ties, hence
    // both outcomes are accepted below.
    std::vector<int> firstTwo{heap.ExtractMin(), heap.ExtractMin()};
    EXPECT_TRUE((firstTwo == std::vector<int>{10, 11}) || (firstTwo == std::vector<int>{11, 10}));
    EXPECT_EQ(heap.PeekPriority(), 3.0f);
    EXPECT_EQ(heap.ExtractMin(), 30);
    EXPECT_EQ(heap.ExtractMin(), 50);
    EXPECT_EQ(heap.Count(), 0);
}

TEST(MinHeapTests, GrowsByDoublingWithoutLosingElements) {
    MinHeap<int> heap(1);
    std::vector<int> capacities;
    for (int i = 0; i < 9; ++i) {
        // Priorities fall from 9 to 1, so each insert is the new minimum and has to rise to the
        // root. The last value, 8, therefore comes out first.
        heap.Insert(static_cast<float>(9 - i), i);
        capacities.push_back(heap.Capacity());
    }
    // Capacity doubles only when an insert finds the block full: the third insert turns 2 into 4,
    // the fifth 4 into 8, the ninth 8 into 16.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int expected = 8; expected >= 0; --expected)
        EXPECT_EQ(heap.ExtractMin(), expected);
}

TEST(MinHeapTests, ClearRestartsCountAndReusesTheBlock) {
    MinHeap<int> heap(2);
    heap.Insert(2, 2);
    heap.Insert(1, 1);
    heap.Clear();
    EXPECT_EQ(heap.Count(), 0);
    heap.Insert(7, 7);
    heap.Insert(4, 4);
    EXPECT_EQ(heap.Capacity(), 2);
    EXPECT_EQ(heap.ExtractMin(), 4);
    EXPECT_EQ(heap.ExtractMin(), 7);
}

// A heap of many equal and distinct priorities keeps the heap order: every
// extraction is no smaller than the one before.
TEST(MinHeapTests, ManyInsertsWithTiesExtractNonDecreasing) {
    MinHeap<int> heap(3);
    // The priority can be computed from the value, which lets the loop below check that the two
    // stayed paired. Priorities run through 0 to 10, so 200 inserts give many ties.
    for (int i = 0; i < 200; ++i)
        heap.Insert(static_cast<float>((i * 37) % 11), i);
    float last = -1;
    while (heap.Count() > 0) {
        float p = heap.PeekPriority();
        int value = heap.ExtractMin();
        EXPECT_EQ(static_cast<float>((value * 37) % 11), p);
        EXPECT_GE(p, last);
        last = p;
    }
}

TEST(UnsafeListTests, RemoveAtKeepsOrder) {
    std::array<int, 5> storage{};
    UnsafeList<int> list{std::span<int>(storage)};
    for (int v : {1, 2, 3, 4})
        list.Add(v);

    list.RemoveAt(3);
    ASSERT_EQ(list.Length(), 3);
    // The old value stays in the array because no later element exists to be shifted over it.
    EXPECT_EQ(storage[3], 4) << "removing the last element only lowers the length";

    list.RemoveAt(0);
    ASSERT_EQ(list.Length(), 2);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 3);
}

TEST(UnsafeListTests, ReservedSlotAndAddRangeAndSpanView) {
    std::array<int, 6> storage{};
    // The list starts at storage[1] and may hold five elements, so storage[0] must still be 0 at
    // the end.
    UnsafeList<int> list(std::span<int>(storage), 1, 5);
    // Add without a value only takes the next slot; the caller fills it in afterwards.
    list.Add();
    list[0] = 9;
    std::array<int, 3> more{4, 5, 6};
    list.AddRange(UnsafeSpan<int>(std::span<int>(more)));
    list.Add(7);
    EXPECT_EQ(list.Length(), 5);
    EXPECT_EQ(storage, (std::array<int, 6>{0, 9, 4, 5, 6, 7}));

    UnsafeSpan<int> span = list.AsSpan();
    EXPECT_EQ(span.Length(), 5);
    EXPECT_EQ(span.GetUnsafePtr(), storage.data() + 1);
    span[0] = 1;
    EXPECT_EQ(list[0], 1) << "a span writes through to the list's memory";

    list.Dispose();
    EXPECT_EQ(list.GetUnsafePtr(), nullptr);
    EXPECT_EQ(storage[1], 1) << "Dispose frees nothing";
}

TEST(UnsafeSpanTests, EmptyArrayGivesNullPointerAndZeroLength) {
    std::vector<int> empty;
    empty.reserve(4);  // a non-null data pointer behind an empty array
    UnsafeSpan<int> whole{std::span<int>(empty)};
    UnsafeSpan<int> part(std::span<int>(empty), 0, 0);
    EXPECT_EQ(whole.GetUnsafePtr(), nullptr);
    EXPECT_EQ(whole.Length(), 0);
    EXPECT_EQ(part.GetUnsafePtr(), nullptr);
    EXPECT_EQ(part.Length(), 0);
}

TEST(UnsafeSpanTests, SlicesAndSubSpansAddressTheSameMemory) {
    std::array<int, 6> storage{0, 1, 2, 3, 4, 5};
    UnsafeSpan<int> span(std::span<int>(storage), 1, 4);
    UnsafeSpan<int> slice = span.Slice(1, 2);
    // The outer span begins at storage[1], so offset 2 within it is storage[3].
    UnsafeSpan<int> sub(span, 2, 2);
    EXPECT_EQ(slice.GetUnsafePtr(), storage.data() + 2);
    EXPECT_EQ(slice.Length(), 2);
    EXPECT_EQ(sub[0], 3);
    EXPECT_EQ(sub[1], 4);

    UnsafeRef<int> ref(span, 3);
    EXPECT_TRUE(ref.IsValid());
    ref.AsRef() = 40;
    EXPECT_EQ(storage[4], 40);
    EXPECT_TRUE(UnsafeRef<int>().IsNull());
}

TEST(ByteCursorTests, ConsecutiveViewsOccupyAdjacentMemory) {
    struct Vec {
        float x, y, z;
    };
    alignas(Vec) std::array<std::byte, sizeof(Vec) * 16> block{};
    std::byte* cursor = block.data();
    // The cursor is passed by reference and each view moves it past its own room: 4 + 8 + 2 makes
    // 14 Vecs. For a list the number is a capacity and its length starts at 0, while a span has
    // its full length at once.
    UnsafeList<Vec> first(cursor, 4);
    UnsafeList<Vec> second(cursor, 8);
    UnsafeSpan<Vec> third(cursor, 2);
    EXPECT_EQ(second.GetUnsafePtr(), first.GetUnsafePtr() + 4);
    EXPECT_EQ(third.GetUnsafePtr(), second.GetUnsafePtr() + 8);
    EXPECT_EQ(cursor, block.data() + sizeof(Vec) * 14);
    EXPECT_EQ(first.Length(), 0);
    EXPECT_EQ(third.Length(), 2);
}

}  // namespace
}  // namespace ql
