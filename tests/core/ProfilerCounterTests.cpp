/*
 * Checks a counter that keeps a 64-bit value of its own and, when given a category, name and unit,
 * copies each change to an engine counter. The tests change the ProfilerCounter and read the
 * engine side through Profiler::Find with the same category and name. Each publishing test uses
 * its own pair, so their counters stay apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/ProfilerCounter.h"
#include "engine/Profiler.h"

namespace {

using ql::ProfilerCounter;
using ql::engine::Profiler;

TEST(ProfilerCounter, EveryChangeIsPublishedToTheEngineCounter) {
    ProfilerCounter counter("Async", "Async Context", "count");
    auto published = Profiler::Find("Async", "Async Context");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->Unit(), "count");

    struct Step {
        const char* name;
        std::function<void()> change;
        std::int64_t expected;
    };
    // The steps run in order on one counter, so each expected value builds on the one before: 42 -
    // 50 = -8. The value 2^40 would not fit in 32 bits. The scope returned by
    // IncrementAndAutoDecrement is dropped without Dispose, and the count stays raised, so
    // destroying a scope does not decrement.
    const std::vector<Step> steps = {
        {"Increment", [&] { counter.Increment(); }, 1},
        {"Add 41", [&] { counter.Add(41); }, 42},
        {"Add -50", [&] { counter.Add(-50); }, -8},
        {"Decrement", [&] { counter.Decrement(); }, -9},
        {"SetValue", [&] { counter.SetValue(std::int64_t{1} << 40); }, std::int64_t{1} << 40},
        {"IncrementAndAutoDecrement", [&] { counter.IncrementAndAutoDecrement(); },
         (std::int64_t{1} << 40) + 1},
        {"SetValue 0", [&] { counter.SetValue(0); }, 0},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(counter.Value(), step.expected) << step.name;
        EXPECT_EQ(published->Value(), step.expected) << step.name;
    }
}

TEST(ProfilerCounter, CounterWithoutArgumentsCountsButPublishesNothing) {
    ProfilerCounter counter;
    counter.Increment();
    counter.Add(5);
    auto scope = counter.IncrementAndAutoDecrement();
    // 1 + 5 + 1 = 7, the last from the scope that is still open.
    EXPECT_EQ(counter.Value(), 7);
    scope.Dispose();
    counter.SetValue(-3);
    EXPECT_EQ(counter.Value(), -3);
}

TEST(ProfilerCounter, DisposingTheSameAutoDecrementTwiceDecrementsTwice) {
    ProfilerCounter counter("Download", "Download Active", "count");
    auto published = Profiler::Find("Download", "Download Active");
    auto scope = counter.IncrementAndAutoDecrement();
    // A scope keeps no record of having been disposed, and a copy acts on the same counter. One
    // increment followed by three Dispose calls therefore ends at 1 - 3 = -2, so callers must
    // dispose exactly once.
    auto copy = scope;
    EXPECT_EQ(counter.Value(), 1);
    scope.Dispose();
    EXPECT_EQ(counter.Value(), 0);
    scope.Dispose();
    EXPECT_EQ(counter.Value(), -1);
    copy.Dispose();
    EXPECT_EQ(counter.Value(), -2);
    EXPECT_EQ(published->Value(), -2);
}

TEST(ProfilerCounter, ConcurrentChangesLoseNothingAndThePublishedValueSettles) {
    ProfilerCounter counter("Asset", "Asset Loads Concurrent", "count");
    auto published = Profiler::Find("Asset", "Asset Loads Concurrent");
    constexpr int kThreads = 6, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                auto scope = counter.IncrementAndAutoDecrement();
                counter.Add(2);
                scope.Dispose();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Each round adds 1 + 2 - 1 = 2, so 6 threads of 2000 rounds give 24000. The published value
    // is compared only after the joins, when no change is still under way.
    EXPECT_EQ(counter.Value(), 2 * kThreads * kRounds);
    EXPECT_EQ(published->Value(), counter.Value());
}

}  // namespace
