/*
 * Tests when tweens write and when their callbacks run, through delays, loops, collections, pauses
 * and time modes, and how the contexts behind the handles are pooled. The tests step the engine by
 * known fractions of a second and compare the recorded writes and time-stamped events with what
 * the timeline calls for. Play evaluates at once, so a tween without a delay has written its start
 * value before the first step. Later tests go down to TweenContext to follow freed contexts into
 * their next use, and let callbacks stop, reset or throw in the middle of an evaluation.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/tween/TweenContext.h"
#include "engine/GameObject.h"
#include "engine/MonoBehaviour.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tests/core/tween/TweenTestSupport.h"

namespace ql::tweening {
namespace {

using internals::TweenContext;
using test::Box;
using test::TweenTest;

// The callbacks made here capture the fixture, and the expected times count from 0, so the tests
// depend on a new engine per test and on TearDown dropping the tweens that are left.
class TweenTimelineTest : public TweenTest {
protected:
    // Records the start and stop callbacks of a tween under a name.
    Tween Named(Tween t, const std::string& name) {
        return t.OnPlay([this, name] { events.push_back(name + ".play@" + Now()); }).OnStop([this, name] {
            events.push_back(name + ".stop@" + Now());
        });
    }
    std::string Now() const {
        char buffer[16];
        // %g drops trailing zeros, so the stamps read 1 and 0.5 as in the expected lists, and its
        // six digits fit into the 16 bytes.
        std::snprintf(buffer, sizeof buffer, "%g", engine::Time::Now());
        return buffer;
    }
};

TEST_F(TweenTimelineTest, DelayedTweenFirstWritesWhenItsDelayEndsAndCompletesOnTime) {
    box.value = 3;
    // The delay fills 0 to 1 s and the run 1 to 3 s, so a step of 0.5 s moves the value by 8 *
    // 0.25 = 2. The start callback belongs to the end of the delay, not to Play.
    Tween t = Named(Tween::FromTo(&provider, &box, 0.0f, 8.0f).Delay(1).Duration(2), "t").Play();
    EXPECT_TRUE(box.writes.empty()) << "playing in the delay writes nothing";
    Step(0.5f);
    EXPECT_TRUE(box.writes.empty());
    Step(0.5f);
    ASSERT_EQ(box.writes, std::vector<float>({0.0f})) << "the start value, at 1 s";
    EXPECT_TRUE(t.isPlaying());
    Step(0.5f, 3);
    EXPECT_TRUE(t.isPlaying()) << "still running at 2.5 s";
    Step(0.5f);
    EXPECT_FALSE(t.isValid()) << "completed at 3 s";
    EXPECT_EQ(box.writes, std::vector<float>({0, 2, 4, 6, 8}));
    EXPECT_EQ(events, std::vector<std::string>({"t.play@1", "t.stop@3"}));
}

TEST_F(TweenTimelineTest, ToTweenStartsFromTheValueTheTargetHasWhenItsDelayEnds) {
    box.value = 1;
    // The start value is read when the delay ends: 6 at 0.5 s, then 6 + (10 - 6) * 0.5 = 8 half a
    // second later. Reading it in Play would give 1 as the first write.
    Tween::To(&provider, &box, 10.0f).Delay(0.5f).Play();
    Step(0.25f);
    box.value = 6;  // changed during the delay
    Step(0.25f);
    ASSERT_EQ(box.writes, std::vector<float>({6}));
    Step(0.5f);
    EXPECT_FLOAT_EQ(box.writes.back(), 8.0f);
}

TEST_F(TweenTimelineTest, FromTweenEndsAtTheTargetsOwnValue) {
    box.value = 10;
    // The given 0 is the start and the box's own 10 the end, so the midpoint is 5.
    Tween::From(&provider, &box, 0.0f).Play();
    Step(0.5f);
    EXPECT_EQ(box.writes, std::vector<float>({0, 5}));
}

TEST_F(TweenTimelineTest, LoopOncePlaysTwoPassesWithCallbacksAtEachRestart) {
    // Loop(1) means one repeat, so two passes. The delay comes before the first pass alone: 0.5 to
    // 1.5 s, then 1.5 to 2.5 s.
    Tween t = Named(Tween::FromTo(&provider, &box, 0.0f, 1.0f).Delay(0.5f).Loop(1), "t").Play();
    Step(0.5f, 3);  // 1.5 s: the first pass ends
    EXPECT_TRUE(t.isValid());
    Step(0.5f, 2);  // 2.5 s: the second pass ends
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(events, std::vector<std::string>({"t.play@0.5", "t.stop@1.5", "t.play@1.5", "t.stop@2.5"}))
        << "the stop callback at the restart, the start callback of the next pass, and the stop of the free";
}

TEST_F(TweenTimelineTest, OneLongStepOverALoopingTweenRestartsItForEachCompletion) {
    // Both counts stand for an endless loop.
    for (int count : {-1, 0}) {
        events.clear();
        box.writes.clear();
        // The engine's clock runs on between the two rounds, so the expected stamps are taken from
        // it instead of written out.
        const std::string start = Now();
        Tween t = Named(Tween::FromTo(&provider, &box, 0.0f, 10.0f).Loop(count), "t").Play();
        Step(2.5f);
        EXPECT_TRUE(t.isPlaying()) << "Loop(" << count << ") never completes";
        const std::string end = Now();
        // The step of 2.5 s completes two passes and leaves 0.5 s for the third. Callbacks raised
        // inside one step share its end time, because Now reads the frame's clock.
        const std::vector<std::string> expected = {"t.play@" + start, "t.stop@" + end, "t.play@" + end,
                                                   "t.stop@" + end, "t.play@" + end};
        EXPECT_EQ(events, expected) << "two restarts within the step";
        EXPECT_FLOAT_EQ(box.writes.back(), 5.0f) << "half-way through the third pass";
        // Ends the round without callbacks, so that its tween does not write into the next one.
        t.Stop(false);
    }
}

TEST_F(TweenTimelineTest, PingPongGoesThereAndBack) {
    // The duration covers both ways: 10 is reached at 1 s out of 2, and 0 again at 2 s.
    Tween::FromTo(&provider, &box, 0.0f, 10.0f).Duration(2).PingPong().AutoStop(false).Play();
    Step(0.5f, 4);
    EXPECT_EQ(box.writes, std::vector<float>({0, 5, 10, 5, 0}));
}

TEST_F(TweenTimelineTest, SequenceRunsElementsOneAfterAnotherAndAGroupTogether) {
    Box a, b;
    Tween seq = Tween::Sequence(nullptr)
                    .Element(Named(Tween::FromTo(&provider, &a, 0.0f, 1.0f), "A"))
                    .Element(Named(Tween::FromTo(&provider, &b, 0.0f, 1.0f).Delay(0.5f), "B"))
                    .Play();
    // 1 s for A, then 0.5 s of delay and 1 s for B: an element's delay counts towards the length
    // of the sequence.
    EXPECT_FLOAT_EQ(seq.duration(), 2.5f);
    Step(0.5f, 3);
    EXPECT_TRUE(b.writes.size() == 1 && b.writes[0] == 0.0f) << "B starts at 1.5 s";
    Step(0.5f, 2);
    EXPECT_FALSE(seq.isValid()) << "the sequence lasts 2.5 s";

    Tween group = Tween::Group(nullptr)
                      .Element(Tween::FromTo(&provider, &a, 0.0f, 1.0f))
                      .Element(Tween::FromTo(&provider, &b, 0.0f, 1.0f).Delay(0.5f))
                      .Play();
    // A group is as long as its longest element, delay included: the larger of 1 s and 0.5 + 1 s.
    EXPECT_FLOAT_EQ(group.duration(), 1.5f);
    Step(0.5f, 2);
    EXPECT_TRUE(group.isValid());
    Step(0.5f);
    EXPECT_FALSE(group.isValid()) << "the group lasts 1.5 s";
}

TEST_F(TweenTimelineTest, FinishedElementsRepeatTheirCallbacksUntilTheCollectionEnds) {
    Box a, b;
    Tween::Sequence(nullptr)
        .Element(Named(Tween::FromTo(&provider, &a, 0.0f, 1.0f).Duration(0.5f), "A"))
        .Element(Named(Tween::FromTo(&provider, &b, 0.0f, 1.0f), "B"))
        .Play();
    // While the collection runs, an element that has ended is evaluated again in later frames, so
    // A writes 1 again and repeats both callbacks at 1 s and at 1.5 s. Callbacks on elements have
    // to put up with running several times.
    Step(0.5f, 3);
    const std::vector<std::string> expected = {
        "A.play@0",
        "A.stop@0.5",
        "B.play@0.5",
        "A.play@1",
        "A.stop@1",
        "A.play@1.5",
        "A.stop@1.5",
        "B.stop@1.5",
        // Freeing the completed sequence raises each element's stop once more.
        "A.stop@1.5",
        "B.stop@1.5",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(a.writes, std::vector<float>({0, 1, 1, 1}));
}

TEST_F(TweenTimelineTest, EmptyCollectionsCompleteAtTheirFirstEvaluationPastTheDelay) {
    Tween g = Tween::Group(nullptr).Delay(0.5f).Play();
    // With no delay and nothing to run, the sequence completes within Play itself.
    Tween s = Tween::Sequence(nullptr).Play();
    EXPECT_FALSE(s.isValid());
    EXPECT_TRUE(g.isValid());
    Step(0.5f);
    EXPECT_FALSE(g.isValid());
}

TEST_F(TweenTimelineTest, ALoopingEmptyGroupDoesNotSpinForever) {
    // A pass has no length here, so restarting for each pass that fits into the step would have no
    // end. The step has to return with the group still playing.
    Tween g = Tween::Group(nullptr).Loop().Play();
    Step(0.5f);
    EXPECT_TRUE(g.isPlaying());
}

TEST_F(TweenTimelineTest, NeverPlayedTweensAreFreedWithTheirStopCallbackAfterTheLateUpdate) {
    Tween first = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Play();  // makes the updater
    // Created but not played: its stop callback runs when it is freed, with no start callback
    // before it.
    Tween idle = Named(Tween::Wait(nullptr, 1), "idle");
    EXPECT_TRUE(idle.isValid());
    Step(0.1f);
    EXPECT_FALSE(idle.isValid());
    EXPECT_EQ(events, std::vector<std::string>({"idle.stop@0.1"}));
    EXPECT_TRUE(first.isValid());
}

TEST_F(TweenTimelineTest, TheUpdaterIsAHiddenSceneObjectMadeAtTheFirstPlay) {
    EXPECT_FALSE(TweenContext::HasLiveUpdater());
    Tween::Wait(nullptr, 1).Play();
    ASSERT_TRUE(TweenContext::HasLiveUpdater());
    engine::GameObject* updater = TweenContext::UpdaterObject();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->Name(), "Tweenery Updater");
    EXPECT_EQ(updater->GetHideFlags(), engine::HideFlags::HideAndDontSave);
    EXPECT_TRUE(updater->IsDontDestroyOnLoad());
    Tween::Wait(nullptr, 1).Play();
    EXPECT_EQ(TweenContext::UpdaterObject(), updater) << "one updater for all tweens";
    // Reset takes the updater down as well, so the next Play has to make a new one.
    Tween::Reset();
    EXPECT_FALSE(TweenContext::HasLiveUpdater());
}

TEST_F(TweenTimelineTest, PausingInTheDelayRaisesNoCallbacks) {
    int pauses = 0;
    Tween t = Named(Tween::FromTo(&provider, &box, 0.0f, 1.0f).Delay(1), "t").Play();
    // Set on the context itself, on top of the two callbacks from Named.
    TweenContext::Find(t.instanceId())->SetOnPause([&] { ++pauses; });
    Step(0.5f);
    t.Pause();
    EXPECT_TRUE(t.isPaused());
    EXPECT_EQ(pauses, 0);
    t.Play();
    EXPECT_TRUE(events.empty()) << "resuming inside the delay raises no start callback";
    // The half second before the pause still counts, so the delay ends at 1 s.
    Step(0.5f);
    EXPECT_EQ(events, std::vector<std::string>({"t.play@1"}));
    t.Pause();
    EXPECT_EQ(pauses, 1);
    t.Play();
    // The clock has not moved since the pause, so the repeated callback bears the same stamp; the
    // event count below tells the two apart.
    EXPECT_EQ(events.back(), "t.play@1") << "a resumed running tween raises its start callback again";
    EXPECT_EQ(events.size(), 2u);
}

// An empty behaviour, there for its enabled flag, which a stop can switch off.
class Spinner final : public engine::MonoBehaviour {};

TEST_F(TweenTimelineTest, ADestroyedTargetEndsItsTweenWithoutTheStopCallback) {
    // The using lines keep the base overloads of both names visible, which the overrides would
    // otherwise hide. The overrides use t unchecked, so a destroyed target has to be noticed
    // before the provider is called.
    struct TransformX final : FloatProvider<engine::Transform> {
        using FloatProvider<engine::Transform>::GetValue;
        using FloatProvider<engine::Transform>::SetValue;
        float GetValue(engine::Transform* t) override { return t->LocalPosition().x; }
        void SetValue(engine::Transform* t, float v) override { t->SetLocalPosition({v, 0, 0}); }
    } xs;
    auto go = engine::GameObject::Create("mover");
    Tween t = Named(Tween::FromTo(&xs, go->transform(), 0.0f, 1.0f), "t").Play();
    engine::Object::DestroyImmediate(go);
    Step(0.1f);
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(events, std::vector<std::string>({"t.play@0"}));
}

TEST_F(TweenTimelineTest, StopBehavioursActOnTheTargetsSceneObject) {
    auto a = engine::GameObject::Create("a");
    auto b = engine::GameObject::Create("b");
    auto spinner = b->AddComponent<Spinner>();
    // Two stop behaviours on one tween both take effect: a ends up inactive and destroyed.
    Tween::Wait(a, 0.1f).DeactivateOnStop().DestroyOnStop().Play();
    // The target is a component, so the component is disabled while its object b stays active.
    Tween::Wait(spinner.get(), 0.1f).DisableOnStop().Play();
    Step(0.1f);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_FALSE(a->IsAlive()) << "destroyed at the end of the frame";
    EXPECT_FALSE(spinner->Enabled());
    EXPECT_TRUE(b->ActiveSelf());
}

TEST_F(TweenTimelineTest, AutoStopOffKeepsRewritingTheEndValue) {
    // The end is reached at 0.5 s but the tween is kept: the steps at 1 s and 1.5 s write 4 again,
    // and it counts as animating until Stop.
    Tween t = Tween::FromTo(&provider, &box, 0.0f, 4.0f).Duration(0.5f).AutoStop(false).Play();
    Step(0.5f, 3);
    EXPECT_TRUE(t.isPlaying());
    EXPECT_TRUE(Tween::IsAnyTweenAnimating());
    EXPECT_EQ(box.writes, std::vector<float>({0, 4, 4, 4}));
    t.Stop();
    EXPECT_FALSE(Tween::IsAnyTweenAnimating());
}

TEST_F(TweenTimelineTest, StopAllWithoutCallbacksFreesCollectionsAndTheirElements) {
    Tween g = Tween::Group(nullptr).Element(Named(Tween::Wait(nullptr, 5), "e")).Play();
    Tween w = Named(Tween::Wait(nullptr, 5), "w").Play();
    // Both start callbacks already ran in Play. After clearing, anything recorded must come from
    // StopAll.
    events.clear();
    Tween::StopAll(false);
    EXPECT_FALSE(g.isValid());
    EXPECT_FALSE(w.isValid());
    EXPECT_TRUE(events.empty());
    // The group has to take its element along, since Stop is refused on an element itself.
    EXPECT_EQ(TweenContext::GetStateCount(TweenContext::State::Element), 0);
}

TEST_F(TweenTimelineTest, UnscaledTweensIgnoreTheTimeScale) {
    Box scaled, unscaled;
    Tween::FromTo(&provider, &scaled, 0.0f, 1.0f).Play();
    Tween::FromTo(&provider, &unscaled, 0.0f, 1.0f).UnscaledTime().Play();
    // The scale is static state of Time, so it is put back right after the step.
    engine::Time::SetTimeScale(0.5f);
    Step(0.5f);
    engine::Time::SetTimeScale(1);
    EXPECT_FLOAT_EQ(scaled.writes.back(), 0.25f);
    EXPECT_FLOAT_EQ(unscaled.writes.back(), 0.5f);
}

TEST_F(TweenTimelineTest, LateAndFixedTweensRunInTheirOwnPhases) {
    Box late, fixed;
    // The fixed step is static as well; the old value is kept to be restored after the step.
    const float oldStep = engine::Time::FixedDeltaTime();
    engine::Time::SetFixedDeltaTime(0.125f);
    Tween::FromTo(&provider, &late, 0.0f, 1.0f).UpdateMode(UpdateMode::Late).Play();
    Tween::FromTo(&provider, &fixed, 0.0f, 1.0f).UpdateMode(UpdateMode::Fixed).Play();
    Step(0.5f);
    engine::Time::SetFixedDeltaTime(oldStep);
    EXPECT_FLOAT_EQ(late.writes.back(), 0.5f);
    // Four fixed steps of 0.125 s fit into the frame, each one write.
    EXPECT_EQ(fixed.writes, std::vector<float>({0, 0.125f, 0.25f, 0.375f, 0.5f}));
}

TEST_F(TweenTimelineTest, FrameEventReportsTheHighestPriorityOfTheAdvancedTweens) {
    std::vector<int> raised;
    // Held in a variable because the same delegate is needed again for removal. It writes to
    // raised, so it has to be removed before the test returns.
    auto listener = base::Delegate<void(int)>([&](int p) { raised.push_back(p); });
    Tween::AddFrameListener(listener);
    Tween::Wait(nullptr, 1).Priority(3).Play();
    Tween::Wait(nullptr, 1).Priority(7).UpdateMode(UpdateMode::Late).Play();
    Tween::Wait(nullptr, 1).Priority(50).UpdateMode(UpdateMode::Manual).Play();
    // Priorities 3 and 7 are advanced in different phases of the frame, yet the event comes once,
    // with the larger of them; the manual 50 does not count.
    Step(0.1f);
    EXPECT_EQ(raised, std::vector<int>({7})) << "manual tweens are not advanced by the updater";
    Tween::StopAll();
    raised.clear();
    Tween::Wait(nullptr, 1).UpdateMode(UpdateMode::Manual).Play();
    Step(0.1f);
    EXPECT_TRUE(raised.empty()) << "animating, but nothing advanced by the updater";
    Tween::RemoveFrameListener(listener);
}

TEST_F(TweenTimelineTest, QuitStopsEveryTweenWithoutCallbacksAndRemovesTheUpdater) {
    Named(Tween::Wait(nullptr, 5), "w").Play();
    events.clear();
    engine.Quit();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Tween::IsAnyTweenAnimating());
    // The updater is checked after one more frame, whereas the tweens have to be gone as soon as
    // Quit returns.
    Step(0.1f);
    EXPECT_FALSE(TweenContext::HasLiveUpdater());
}

TEST_F(TweenTimelineTest, ContextsAreReusedOldestFreedFirstUnderNewIds) {
    Tween a = Tween::Wait(nullptr, 1);
    Tween b = Tween::Wait(nullptr, 1);
    TweenContext* ca = TweenContext::Find(a.instanceId());
    TweenContext* cb = TweenContext::Find(b.instanceId());
    // a is freed before b, so the pool hands out a's context first and b's second. The ids keep
    // growing, which is how an old handle is told from the new tween in the same context.
    a.Stop();
    b.Stop();
    Tween c = Tween::Wait(nullptr, 1);
    EXPECT_EQ(TweenContext::Find(c.instanceId()), ca);
    EXPECT_GT(c.instanceId(), b.instanceId());
    EXPECT_FALSE(a.isValid()) << "the old handle does not name the reused context";
    EXPECT_EQ(TweenContext::Find(Tween::Wait(nullptr, 1).instanceId()), cb);
}

TEST_F(TweenTimelineTest, AReusedContextCarriesNoCallbackOfItsLastTween) {
    // Callbacks are kept apart from the context and their storage stays
    // with it in the pool, and after a reset goes to other contexts.
    int stale = 0;
    int fresh = 0;
    Tween a = Tween::FromTo(&provider, &box, 0.0f, 1.0f)
                  .OnPlay([&stale] { ++stale; })
                  .OnStop([&stale] { ++stale; })
                  .Play();
    TweenContext* reused = TweenContext::Find(a.instanceId());
    a.Stop(false);
    const int ranForA = stale;  // its own start may already have run
    Tween b = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Duration(0.5f).Play();
    // Without this reuse the checks below would prove nothing, so the test ends here if b got
    // another context.
    ASSERT_EQ(TweenContext::Find(b.instanceId()), reused);
    Step(0.5f, 2);
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(stale, ranForA) << "a callback of the stopped tween ran for its successor";

    Tween::Reset();  // drops the pooled contexts with their callback storage
    // Three tweens set a stop callback and c sets none. A count of exactly 3 shows that c picked
    // up none of theirs.
    for (int i = 0; i < 3; ++i)
        Tween::FromTo(&provider, &box, 0.0f, 1.0f).Duration(0.5f).OnStop([&fresh] { ++fresh; }).Play();
    Tween c = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Duration(0.5f).Play();
    Step(0.5f, 2);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(fresh, 3);
    EXPECT_EQ(stale, ranForA);
}

TEST_F(TweenTimelineTest, ACallbackThatStopsItsOwnTweenEndsTheEvaluation) {
    // Declared ahead of the assignment so that the lambda, which captures it by reference, sees
    // the finished handle.
    Tween self;
    self = Tween::FromTo(&provider, &box, 0.0f, 1.0f).OnPlay([&] { self.Stop(false); });
    self.Play();
    // Play runs the start callback before the first write and has to notice afterwards that its
    // tween is gone, so nothing is written.
    EXPECT_FALSE(self.isValid());
    EXPECT_TRUE(box.writes.empty());
    // And one that reuses the freed context for a new tween leaves that one alone.
    Tween replacement;
    Tween::FromTo(&provider, &box, 0.0f, 1.0f)
        .OnPlay([&] {
            Tween::StopAll(false);
            // Takes a context from the pool, possibly the one that Play is still working on. The
            // evaluation in progress must not go on with the data of the new tween.
            replacement = Tween::FromTo(&provider, &box, 5.0f, 6.0f).Delay(10);
        })
        .Play();
    EXPECT_TRUE(replacement.isValid());
    EXPECT_TRUE(box.writes.empty());
}

TEST_F(TweenTimelineTest, AnElementCallbackThatStopsEverythingWhileItsCollectionIsFreed) {
    std::vector<Tween> fresh;
    Tween group = Tween::Group(nullptr)
                      .Element(Tween::Wait(nullptr, 1).OnStop([&] {
                          Tween::StopAll(false);
                          // One of them takes the collection's own context from the pool.
                          for (int id : {5, 6, 7})
                              fresh.push_back(Tween::Wait(nullptr, 1).Id(id));
                      }))
                      .Element(Tween::Wait(nullptr, 1))
                      .Play();
    // Kept to compare addresses: once the group is freed, another tween may own this context.
    const TweenContext* groupContext = TweenContext::Find(group.instanceId());
    // Stopping the group runs the first element's callback, which frees everything and makes three
    // tweens, and then the outer free carries on. It has to see that the contexts it was working
    // through may have new owners.
    group.Stop();
    EXPECT_FALSE(group.isValid());
    ASSERT_EQ(fresh.size(), 3u);
    int reused = 0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        ASSERT_TRUE(fresh[i].isValid()) << "new tweens made by the callback are left alone";
        EXPECT_EQ(TweenContext::Find(fresh[i].instanceId())->id(), 5 + static_cast<int>(i));
        reused += TweenContext::Find(fresh[i].instanceId()) == groupContext;
    }
    // Exactly one address matches, as a context belongs to one tween at a time.
    EXPECT_EQ(reused, 1);
    EXPECT_EQ(TweenContext::GetStateCount(TweenContext::State::Element), 0);
}

TEST_F(TweenTimelineTest, ResettingFromACallbackLeavesTheRunningCodeItsContexts) {
    // A second tween in the same update, so that the reset concerns more than the sequence it is
    // called from.
    Tween::Wait(nullptr, 1).Play();
    Tween::Sequence(nullptr)
        .Element(Tween::FromTo(&provider, &box, 0.0f, 1.0f).Duration(0.5f).OnStop([] { Tween::Reset(); }))
        .Element(Tween::FromTo(&provider, &box, 0.0f, 1.0f))
        .Play();
    // The first element ends in this step, and its callback resets the system while the update is
    // still going through the tweens. Dropping the contexts at that moment would pull them from
    // under the running code.
    Step(0.5f);
    EXPECT_FALSE(Tween::IsAnyTweenAnimating());
    EXPECT_EQ(TweenContext::GetStateCount(TweenContext::State::Free), 0)
        << "the pool dropped once the update ended";
    // The system has to be usable again after such a reset, with a new updater made by this Play.
    Tween::Wait(nullptr, 1).Play();
    Step(0.5f);
    EXPECT_TRUE(Tween::IsAnyTweenAnimating());
}

TEST_F(TweenTimelineTest, AThrowingCallbackReachesTheCallerAndLeavesTheOthersRunning) {
    Box other;
    Tween::FromTo(&provider, &box, 0.0f, 1.0f)
        .Duration(0.5f)
        .OnStop([] { throw std::runtime_error("boom"); })
        .Play();
    Tween survivor = Tween::FromTo(&provider, &other, 0.0f, 1.0f).Duration(2).Play();
    Step(0.5f);  // the error ends this phase; the engine logs it
    EXPECT_EQ(other.writes, std::vector<float>({0})) << "the rest of the phase was skipped";
    Step(0.5f);
    // This step alone counts for other: 0.5 s out of 2 s is 0.25. The frame lost to the error is
    // not made up for.
    EXPECT_FLOAT_EQ(other.writes.back(), 0.25f) << "later frames advance the others again";
    EXPECT_TRUE(survivor.isPlaying());
    // Stopping from inside the same phase still works after the error.
    Tween::StopAll(false);
    EXPECT_FALSE(Tween::IsAnyTweenAnimating());
}

}  // namespace
}  // namespace ql::tweening
