/*
 * Steps an Engine by chosen frame lengths and reads the clock back through the static Time
 * functions. Those take no engine argument, so each test builds its own Engine first and counts
 * from there. Scaled time, unscaled time and fixed steps are checked apart, the last through a
 * component that records what it sees in FixedUpdate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Exceptions.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/Time.h"

namespace ql::engine {
namespace {

TEST(TimeTest, CountersAndScaledAndUnscaledTime) {
    Engine engine;
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(Time::RenderedFrameCount(), 0);
    engine.Step(0.5f);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_EQ(Time::RenderedFrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::Now(), 0.5f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.5f);

    // At scale 2 a 0.25 s frame counts as 0.5 s, so Now goes from 0.5 to 1.0 while the unscaled
    // clock only reaches 0.75.
    Time::SetTimeScale(2.0f);
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(Time::Now(), 1.0f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 0.75f);
    EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), 0.75f);

    Time::SetTimeScale(0.0f);
    engine.Step(1.0f);
    EXPECT_FLOAT_EQ(Time::Now(), 1.0f) << "a paused clock stands still";
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 1.75f);

    Time::SetTimeScale(-3.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
}

TEST(TimeTest, RenderedFrameCountAdvancesAtTheEndOfTheFrame) {
    Engine engine;
    std::vector<int> seen;
    // Runs inside Step, after FrameCount has moved to 1 but before RenderedFrameCount follows.
    engine.MainContext()->Post([&] { seen = {Time::FrameCount(), Time::RenderedFrameCount()}; });
    engine.Step();
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(Time::RenderedFrameCount(), 1);
}

TEST(TimeTest, EachEngineStartsItsClockAtZero) {
    {
        // The scope ends this engine before the next is made; neither its scale of 3 nor its
        // second of play may carry over.
        Engine engine;
        Time::SetTimeScale(3.0f);
        engine.Step(1.0f);
    }
    Engine engine;
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_FLOAT_EQ(Time::Now(), 0.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

class FixedCounter : public MonoBehaviour {
public:
    std::vector<float> fixedDeltas;
    std::vector<float> fixedTimes;
    int updates = 0;

protected:
    void FixedUpdate() override {
        // During a fixed step DeltaTime gives the fixed step, not the length of the frame.
        fixedDeltas.push_back(Time::DeltaTime());
        fixedTimes.push_back(Time::FixedTime());
    }
    void Update() override { ++updates; }
};

TEST(TimeTest, FixedStepsFollowAccumulatedScaledTime) {
    Engine engine;
    auto counter = GameObject::Create("fixed")->AddComponent<FixedCounter>();
    engine.Step(0.0f);  // Start runs; no time has passed
    EXPECT_TRUE(counter->fixedDeltas.empty());

    struct Case {
        float delta;
        std::size_t steps;
    };
    // 0.01 + 0.01 reach one step only together; a long frame catches up.
    for (const Case& c : {Case{0.01f, 0}, Case{0.01f, 1}, Case{0.1f, 5}, Case{1.0f, 50}, Case{0.005f, 0}}) {
        // Cleared before each frame, so the size counts that frame's steps alone.
        counter->fixedDeltas.clear();
        engine.Step(c.delta);
        EXPECT_EQ(counter->fixedDeltas.size(), c.steps) << "frame of " << c.delta;
        for (float d : counter->fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    }
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.005f) << "outside fixed steps the frame's delta is back";
    // The cases ran 0 + 1 + 5 + 50 + 0 = 56 steps, and 56 * 0.02 is 1.12; the last 0.005 has not
    // filled a step.
    EXPECT_NEAR(Time::FixedTime(), 1.12f, 1e-5);

    Time::SetFixedDeltaTime(0.5f);
    counter->fixedDeltas.clear();
    // One second holds two steps of 0.5; the 0.005 left from before is too little for a third.
    engine.Step(1.0f);
    EXPECT_EQ(counter->fixedDeltas.size(), 2u);
    EXPECT_THROW(Time::SetFixedDeltaTime(0.0f), base::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace ql::engine
