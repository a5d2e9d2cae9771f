/*
 * Drives the debouncer, the repeating timer and the throttler through simulated game time, and
 * checks that a recharge timer copies its message. Time moves only when a test steps the engine,
 * so each test starts an object, runs a number of frames and then looks at what was called and
 * when. Callbacks record the time of the frame they ran in, which can be up to one frame after the
 * exact due time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "app/timing/CallsDebouncer.h"
#include "app/timing/CoroutineTimer.h"
#include "app/timing/RechargeTimer.h"
#include "app/timing/Throttler.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "protocol/Misc_generated.h"

namespace ql {
namespace {

constexpr float kFrame = 0.1f;

// Frames of a fixed length; Now is the game time of the latest frame.
class TimingTests : public ::testing::Test {
protected:
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.Step(kFrame);
    }
    static float Now() { return engine::Time::Now(); }

    engine::Engine engine;
};

TEST_F(TimingTests, DebouncerBurstCallsOnceAfterTheLastStart) {
    CallsDebouncer debouncer(1.0f);
    std::vector<float> calls;
    debouncer.OnReady = [&] { calls.push_back(Now()); };
    float lastStart = 0;
    // The starts are three frames, about 0.3 s, apart, well inside the 1 s delay, so each one
    // restarts the wait. The last start is at about 0.6 s and the call is due between 1.6 and 1.7
    // s; the 1e-4 absorbs rounding from adding up frames.
    for (int i = 0; i < 3; ++i) {
        debouncer.Start();
        EXPECT_TRUE(debouncer.IsWaiting());
        lastStart = Now();
        Frames(3);
    }
    Frames(20);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0], lastStart + 1.0f - 1e-4f);
    EXPECT_LE(calls[0], lastStart + 1.0f + kFrame + 1e-4f);
    EXPECT_FALSE(debouncer.IsWaiting());
}

TEST_F(TimingTests, DebouncerStopCancelsAndOnReadyIsReadAtFiringTime) {
    CallsDebouncer debouncer(0.5f);
    int first = 0, second = 0;
    debouncer.OnReady = [&] { ++first; };
    debouncer.Start();
    Frames(2);
    debouncer.Stop();
    // A second Stop with nothing pending must do no harm.
    debouncer.Stop();
    Frames(20);
    EXPECT_EQ(first, 0);

    debouncer.Start();
    debouncer.OnReady = [&] { ++second; };
    Frames(10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(TimingTests, DebouncerWaitsForTheCallInProgress) {
    CallsDebouncer debouncer(0.3f);
    int calls = 0;
    debouncer.OnReady = [&] { ++calls; };
    debouncer.IsCallInProgress = true;
    debouncer.Start();
    // 1.5 s is far past the 0.3 s delay, so only the flag is holding the call back. The call is
    // postponed, not dropped.
    Frames(15);
    EXPECT_EQ(calls, 0);
    debouncer.IsCallInProgress = false;
    Frames(1);
    EXPECT_EQ(calls, 1) << "at the first per-frame test after it was cleared";
    Frames(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimingTests, DestroyedDebouncerNeverCalls) {
    int calls = 0;
    {
        CallsDebouncer debouncer(0.2f);
        debouncer.OnReady = [&] { ++calls; };
        debouncer.Start();
        Frames(1);
    }
    Frames(10);
    EXPECT_EQ(calls, 0);
}

TEST_F(TimingTests, TimerTicksAndCountsFromEachStart) {
    CoroutineTimer timer(0.5f);
    std::vector<float> seen, at;
    timer.AddOnTick([&] {
        seen.push_back(timer.TotalInterval());
        at.push_back(Now());
    });
    Frames(10);
    EXPECT_TRUE(seen.empty()) << "not running before Start";

    const float start = Now();
    timer.Start();
    // The total already includes the interval being waited for, and it grows only after the
    // handlers of a tick have run. That is why the first tick sees 0.5 and the second 1.0.
    EXPECT_FLOAT_EQ(timer.TotalInterval(), 0.5f);
    Frames(4);
    EXPECT_TRUE(seen.empty()) << "no tick before 0.5 s";
    Frames(7);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    EXPECT_FLOAT_EQ(seen[1], 1.0f);
    EXPECT_NEAR(at[0] - start, 0.5f, kFrame + 1e-4f);

    timer.Start();
    EXPECT_FLOAT_EQ(timer.TotalInterval(), 0.5f);
    const float restart = Now();
    // The old schedule had its next tick due 1.5 s after the first start, which falls within these
    // six frames. Just one new tick shows that the restart replaced it.
    Frames(6);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[2], 0.5f);
    EXPECT_NEAR(at[2] - restart, 0.5f, kFrame + 1e-4f);

    timer.Stop();
    Frames(20);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TimingTests, TimerWithoutHandlersAndRemovedHandler) {
    CoroutineTimer timer(0.2f);
    int ticks = 0;
    base::Delegate<void()> handler = [&] { ++ticks; };
    timer.AddOnTick(handler);
    timer.RemoveOnTick(handler);
    timer.Start();
    Frames(10);
    EXPECT_EQ(ticks, 0);
    // Ticks go on without handlers: the total starts at 0.2 and five ticks in one second bring it
    // to 1.2.
    EXPECT_GT(timer.TotalInterval(), 1.0f);
}

TEST_F(TimingTests, ThrottlerDropsCallsWithinTheDelay) {
    Throttler throttler(2);
    std::vector<float> runs;
    throttler.ThrottledAction = [&] { runs.push_back(Now()); };
    engine.Step(10);
    throttler.Invoke();
    engine.Step(1);
    throttler.Invoke();
    engine.Step(1);
    throttler.Invoke();
    // The call at 11 is dropped, neither queued for later nor extending the delay, and the call at
    // 12 runs because exactly 2 s have passed since 10.
    EXPECT_EQ(runs, (std::vector<float>{10, 12}));
}

TEST_F(TimingTests, ThrottlerFirstCallRunsRightAfterGameStart) {
    Throttler throttler(2);
    int runs = 0;
    throttler.ThrottledAction = [&] { ++runs; };
    // 0.5 s is less than the delay, so a throttler that took time 0 as its last run would wrongly
    // drop this first call.
    engine.Step(0.5f);
    throttler.Invoke();
    throttler.Invoke();
    EXPECT_EQ(runs, 1);

    Throttler silent(1);
    silent.Invoke();  // no action: the call still counts
    silent.ThrottledAction = [&] { ++runs; };
    silent.Invoke();
    EXPECT_EQ(runs, 1);
}

TEST(RechargeTimerTests, CopiesTheWireTable) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::misc::CreateRechargeTimer(builder));
    const RechargeTimer empty(*flatbuffers::GetRoot<fbs::misc::RechargeTimer>(builder.GetBufferPointer()));
    EXPECT_EQ((std::vector<int>{empty.NextIn(), empty.Current(), empty.Max(), empty.SecondsPerIncrease()}),
              (std::vector<int>{0, 0, 0, 0}));

    builder.Clear();
    builder.Finish(fbs::misc::CreateRechargeTimer(builder, 65535, 3, 5, 600));
    const RechargeTimer full(*flatbuffers::GetRoot<fbs::misc::RechargeTimer>(builder.GetBufferPointer()));
    // Clearing the builder before the checks means the values must have been copied out of the
    // buffer, not read from it later.
    builder.Clear();
    EXPECT_EQ((std::vector<int>{full.NextIn(), full.Current(), full.Max(), full.SecondsPerIncrease()}),
              (std::vector<int>{65535, 3, 5, 600}));
}

}  // namespace
}  // namespace ql
