/*
 * Drives routines frame by frame and checks in which frame each one starts, resumes and ends.
 * Routines append Time::FrameCount() to a trace held by the test; the fixture supplies an engine,
 * a game object and a behaviour, and StartCoroutine followed by Step moves a routine along.
 * Expected traces therefore read as lists of frame numbers, where 0 means before the first Step.
 * Traces and flags are passed by reference, so they must outlive the last step of the routine that
 * uses them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/CustomYieldInstruction.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/WaitForSeconds.h"
#include "engine/WaitForSecondsRealtime.h"

namespace ql::engine {
namespace {

class Host : public MonoBehaviour {};

// Counts how often it is polled, so a test can tell a skipped or doubled check from a correct one.
// The wait lasts while KeepWaiting returns true, hence the negated flag.
class Flag final : public CustomYieldInstruction {
public:
    bool done = false;
    int tests = 0;
    bool KeepWaiting() override {
        ++tests;
        return !done;
    }
};

// Each routine notes the frame at which it reached each point.
using Trace = std::vector<int>;

// Leaves count + 1 entries when run to its end: one from the start and one per resumption. With a
// count of 0 it never suspends.
Routine NextFrames(Trace& trace, int count) {
    trace.push_back(Time::FrameCount());
    for (int i = 0; i < count; ++i) {
        co_yield nullptr;
        trace.push_back(Time::FrameCount());
    }
}

Routine Seconds(Trace& trace, float seconds) {
    trace.push_back(Time::FrameCount());
    co_yield WaitForSeconds{seconds};
    trace.push_back(Time::FrameCount());
}

// Unlike Seconds, this makes no entry at the start, so its trace holds just the frame of
// resumption.
Routine Realtime(Trace& trace, float seconds) {
    co_yield WaitForSecondsRealtime{seconds};
    trace.push_back(Time::FrameCount());
}

Routine WaitFlag(Trace& trace, Flag& flag) {
    co_yield flag;
    trace.push_back(Time::FrameCount());
}

Routine WaitOther(Trace& trace, std::shared_ptr<Coroutine> other) {
    co_yield other;
    trace.push_back(Time::FrameCount());
}

class CoroutineTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the object and behaviour below and destroyed
    // after those handles are released.
    Engine engine;
    std::shared_ptr<GameObject> go = GameObject::Create("host");
    std::shared_ptr<Host> host = go->AddComponent<Host>();
};

TEST_F(CoroutineTest, FirstStepRunsInsideStartAndNullYieldsResumeEachFrame) {
    Trace trace;
    auto handle = host->StartCoroutine(NextFrames(trace, 3));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(trace, (Trace{0}));
    engine.Step();
    engine.Step();
    EXPECT_EQ(trace, (Trace{0, 1, 2}));
    EXPECT_FALSE(handle->IsFinished());
    // The third yield was reached in frame 2. This step resumes it, records 3 and falls out of the
    // loop, so the handle finishes in the same frame and not one later.
    engine.Step();
    EXPECT_EQ(trace, (Trace{0, 1, 2, 3}));
    EXPECT_TRUE(handle->IsFinished());
}

// A routine started inside a frame (from Update or posted work) does not
// resume in that same frame.
TEST_F(CoroutineTest, StartedDuringAFrameResumesNextFrame) {
    Trace trace;
    engine.MainContext()->Post([&] { host->StartCoroutine(NextFrames(trace, 1)); });
    engine.Step();
    EXPECT_EQ(trace, (Trace{1}));
    engine.Step();
    EXPECT_EQ(trace, (Trace{1, 2}));
}

TEST_F(CoroutineTest, WaitForSecondsUsesScaledTime) {
    // resumeFrame counts frames from the start. With 0.25 s steps, 1 s takes 4 frames, or 2 at
    // scale 2, where each step adds 0.5 s. A wait of 0 s still costs one frame, and 0.3 s is not
    // reached at 0.25 s but is at 0.5 s, so it takes 2.
    struct Case {
        float seconds;
        float timeScale;
        int resumeFrame;
    };
    // Frames are 0.25 s long.
    for (const Case& c : {Case{1.0f, 1.0f, 4}, Case{1.0f, 2.0f, 2}, Case{0.0f, 1.0f, 1}, Case{0.3f, 1.0f, 2}}) {
        Engine::Instance()->Step(0.0f);  // keep frames apart between cases
        Time::SetTimeScale(c.timeScale);
        Trace trace;
        const int start = Time::FrameCount();
        host->StartCoroutine(Seconds(trace, c.seconds));
        // Stops once the resumption is recorded. The cap of 8 frames turns a routine that never
        // resumes into a failed assertion instead of an endless loop.
        for (int i = 0; i < 8 && trace.size() < 2; ++i) engine.Step(0.25f);
        ASSERT_EQ(trace.size(), 2u) << c.seconds;
        EXPECT_EQ(trace[1] - start, c.resumeFrame) << c.seconds << " s at scale " << c.timeScale;
        Time::SetTimeScale(1.0f);
    }
}

TEST_F(CoroutineTest, WaitForSecondsRealtimeIgnoresTheTimeScale) {
    Time::SetTimeScale(0.0f);
    Trace scaled, real;
    host->StartCoroutine(Seconds(scaled, 0.5f));
    host->StartCoroutine(Realtime(real, 0.5f));
    // Real time reaches 0.5 s in frame 2, whatever the scale. Scaled time gains 0.25 * 0 per step,
    // so the other routine keeps just its starting entry.
    for (int i = 0; i < 4; ++i) engine.Step(0.25f);
    EXPECT_EQ(real, (Trace{2}));
    EXPECT_EQ(scaled, (Trace{0})) << "scaled time stands still";
}

TEST_F(CoroutineTest, CustomInstructionIsTestedOncePerFrameUntilFalse) {
    Flag flag;
    Trace trace;
    host->StartCoroutine(WaitFlag(trace, flag));
    // Starting the routine does not poll the flag; the first test belongs to the next frame.
    EXPECT_EQ(flag.tests, 0);
    engine.Step();
    engine.Step();
    EXPECT_EQ(flag.tests, 2);
    EXPECT_TRUE(trace.empty());
    flag.done = true;
    engine.Step();
    EXPECT_EQ(trace, (Trace{3}));
    // The routine ended in frame 3, so a further frame must not poll its flag again and the count
    // stays at 3.
    engine.Step();
    EXPECT_EQ(flag.tests, 3);
}

TEST_F(CoroutineTest, YieldingARoutineWaitsForItsEnd) {
    Trace inner, outer;
    auto child = host->StartCoroutine(NextFrames(inner, 2));
    host->StartCoroutine(WaitOther(outer, child));
    engine.Step();
    EXPECT_TRUE(outer.empty());
    engine.Step();
    EXPECT_TRUE(child->IsFinished());
    EXPECT_EQ(outer, (Trace{2})) << "resumed in the pass in which the awaited routine ended";

    Trace afterStopped;
    auto stopped = host->StartCoroutine(NextFrames(inner, 10));
    host->StartCoroutine(WaitOther(afterStopped, stopped));
    // Both routines began in frame 2. The stop comes before the next step, so the waiter finds the
    // awaited routine ended and resumes in frame 3.
    host->StopCoroutine(stopped);
    engine.Step();
    EXPECT_EQ(afterStopped, (Trace{3})) << "a stopped routine counts as ended";
}

TEST_F(CoroutineTest, StoppedRoutinesNeverResume) {
    Trace a, b, c;
    auto first = host->StartCoroutine(NextFrames(a, 5));
    auto second = host->StartCoroutine(NextFrames(b, 5));
    host->StopCoroutine(first);
    // Stopping an already stopped routine, or null, has no effect and leaves the second routine
    // running.
    host->StopCoroutine(first);
    host->StopCoroutine(nullptr);
    engine.Step();
    EXPECT_EQ(a, (Trace{0}));
    EXPECT_EQ(b, (Trace{0, 1}));
    host->StopAllCoroutines();
    // Started after StopAllCoroutines, so it is unaffected: that call ends the routines present at
    // that moment and does not block later ones.
    host->StartCoroutine(NextFrames(c, 5));
    engine.Step();
    EXPECT_EQ(b, (Trace{0, 1}));
    EXPECT_EQ(c, (Trace{1, 2}));
    EXPECT_TRUE(first->IsFinished());
    EXPECT_TRUE(second->IsFinished());

    auto otherHost = GameObject::Create("other")->AddComponent<Host>();
    auto third = host->StartCoroutine(NextFrames(a, 5));
    otherHost->StopCoroutine(third);
    EXPECT_FALSE(third->IsFinished()) << "only the owner stops its routine";
}

// The handle is taken by reference because it is still null when the routine is created. The first
// yield lets StartCoroutine return and the caller assign it before it is read; a copy would stay
// null and stop nothing.
Routine StopsItself(Trace& trace, MonoBehaviour& owner, std::shared_ptr<Coroutine>& self) {
    co_yield nullptr;
    owner.StopCoroutine(self);
    trace.push_back(Time::FrameCount());
    co_yield nullptr;
    // No frame has the number -1, so this entry would reveal a resumption after the stop.
    trace.push_back(-1);
}

TEST_F(CoroutineTest, ARoutineMayStopItself) {
    Trace trace;
    std::shared_ptr<Coroutine> self;
    self = host->StartCoroutine(StopsItself(trace, *host, self));
    engine.Step();
    engine.Step();
    EXPECT_EQ(trace, (Trace{1})) << "it runs on to its next yield, then ends";
    EXPECT_TRUE(self->IsFinished());
}

TEST_F(CoroutineTest, RoutinesOfDestroyedOrDeactivatedObjectsStop) {
    Trace onDestroyed, onInactive, onDisabled;
    auto victim = GameObject::Create("victim")->AddComponent<Host>();
    auto destroyed = victim->StartCoroutine(NextFrames(onDestroyed, 10));
    auto sleeper = GameObject::Create("sleeper");
    auto sleeperHost = sleeper->AddComponent<Host>();
    auto inactive = sleeperHost->StartCoroutine(NextFrames(onInactive, 10));
    auto disabled = host->StartCoroutine(NextFrames(onDisabled, 10));
    host->SetEnabled(false);

    // Destruction takes effect later than this call: the routine still gets its step in frame 1
    // and is gone by frame 2. SetActive(false) below ends its routine immediately.
    Object::Destroy(victim->gameObject());
    sleeper->SetActive(false);
    EXPECT_TRUE(inactive->IsFinished()) << "deactivating stops routines at once";
    engine.Step();
    engine.Step();
    EXPECT_TRUE(destroyed->IsFinished());
    EXPECT_EQ(onDestroyed, (Trace{0, 1})) << "the last step ran in the frame it was destroyed";
    EXPECT_EQ(onInactive, (Trace{0}));
    EXPECT_EQ(onDisabled, (Trace{0, 1, 2})) << "a disabled behaviour keeps its routines";

    sleeper->SetActive(true);
    engine.Step();
    EXPECT_EQ(onInactive, (Trace{0})) << "reactivating does not restart them";

    LogRecorder log;
    sleeper->SetActive(false);
    EXPECT_EQ(sleeperHost->StartCoroutine(NextFrames(onInactive, 1)), nullptr);
    EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
    // The shared pointer keeps the C++ object alive after its game object was destroyed, so the
    // call is valid and is refused with null.
    EXPECT_EQ(victim->StartCoroutine(NextFrames(onInactive, 1)), nullptr);
}

Routine HeldWaits(Trace& trace) {
    // A local lives in the coroutine's own frame, so it stays valid while the routine is suspended
    // on it.
    const WaitForSeconds half{0.5f};
    co_yield half;
    trace.push_back(Time::FrameCount());
    auto shared = std::make_shared<Flag>();
    // Already done, so the first poll lets the routine go on. The wait still costs one frame,
    // which gives 3 after the resumption in frame 2.
    shared->done = true;
    co_yield shared;
    trace.push_back(Time::FrameCount());
}

TEST_F(CoroutineTest, LocalAndSharedInstructionsAreWaitedOnWhereTheyLive) {
    Trace trace;
    host->StartCoroutine(HeldWaits(trace));
    for (int i = 0; i < 4; ++i) engine.Step(0.25f);
    EXPECT_EQ(trace, (Trace{2, 3}));
}

Routine Throws(Trace& trace) {
    trace.push_back(Time::FrameCount());
    // Puts the throw into the second step, so it happens inside engine.Step() and not inside
    // StartCoroutine. Step must catch it, or the test itself would fail.
    co_yield nullptr;
    throw std::runtime_error("routine failed");
}

TEST_F(CoroutineTest, AThrowingRoutineIsLoggedAndEnds) {
    LogRecorder log;
    Trace trace;
    auto handle = host->StartCoroutine(Throws(trace));
    engine.Step();
    EXPECT_TRUE(handle->IsFinished());
    EXPECT_TRUE(log.Contains(LogType::Exception, "std::runtime_error: routine failed"));
    engine.Step();
    EXPECT_EQ(trace, (Trace{0}));
}

TEST_F(CoroutineTest, ARoutineThatEndsInItsFirstStepReturnsAFinishedHandle) {
    Trace trace;
    auto handle = host->StartCoroutine(NextFrames(trace, 0));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->IsFinished());
}

// The plain enumerator interface, as code that is not a C++ coroutine uses it.
class Countdown final : public IEnumerator {
public:
    explicit Countdown(int& left) : _left(left) {}
    // Tests before it decrements: from 3 it returns true three times, leaving 2, 1 and 0, then
    // false. StartCoroutine makes the first call, so the third Step gets the false and ends the
    // routine.
    bool MoveNext() override { return _left-- > 0; }
    std::shared_ptr<YieldInstruction> Current() const override { return nullptr; }

private:
    // A reference, because the test hands over ownership of the enumerator and can follow its
    // progress only through its own variable.
    int& _left;
};

TEST_F(CoroutineTest, PlainEnumeratorsAreSteppedOncePerFrame) {
    int left = 3;
    auto handle = host->StartCoroutine(std::make_unique<Countdown>(left));
    EXPECT_EQ(left, 2);
    engine.Step();
    engine.Step();
    EXPECT_EQ(left, 0);
    engine.Step();
    EXPECT_TRUE(handle->IsFinished());
}

}  // namespace
}  // namespace ql::engine
