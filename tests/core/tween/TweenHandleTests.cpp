/*
 * Tests what a caller can do through a Tween handle: configure, play, pause, stop and query, and
 * what is refused. Copies of a handle share an id, so they agree and go invalid together when the
 * tween ends. A tween is configured first and then played or added to a collection; after that its
 * modifiers refuse. Refusals are listed in tables of calls and expected messages, and the order in
 * which the checks fire is part of what is tested. The tables run without stepping the engine,
 * since the updater frees unstarted tweens at the end of a frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "core/tween/TweenContext.h"
#include "core/tween/WaitForTween.h"
#include "engine/GameObject.h"
#include "tests/core/tween/TweenTestSupport.h"

namespace ql::tweening {
namespace {

using test::Box;
using test::TweenTest;

class TweenHandleTest : public TweenTest {
protected:
    // The message of the invalid-operation error `call` throws; empty when
    // it throws none.
    static std::string Refusal(const std::function<void()>& call) {
        // An exception of another type passes through and fails the calling test.
        try {
            call();
        } catch (const base::InvalidOperationException& e) {
            return e.what();
        }
        return {};
    }
    // An unstarted tween of the default 1 s over box. Unless a test plays it or adds it to a
    // collection, the updater frees it in a later frame.
    Tween Fresh() { return Tween::FromTo(&provider, &box, 0.0f, 1.0f); }
};

TEST_F(TweenHandleTest, EveryCallReturnsTheSameIdAndEndedTweensStayInvalid) {
    Tween t = Tween::To(&provider, &box, 1.0f);
    Tween configured = t.Duration(0.5f);
    Tween played = configured.Play();
    EXPECT_EQ(t, configured);
    EXPECT_EQ(t, played);
    EXPECT_EQ(played.Play(), t) << "a second Play does nothing";
    const Tween copy = t;
    // One step covers the shortened duration, so the tween ends and both handles find nothing
    // under their id.
    Step(0.5f);
    EXPECT_FALSE(t.isValid());
    EXPECT_FALSE(copy.isValid());
}

TEST_F(TweenHandleTest, ModifierRefusalsAndTheirOrder) {
    const Tween invalid;
    Tween played = Fresh().Play();
    Tween group = Tween::Group(nullptr);
    Tween sequence = Tween::Sequence(nullptr);
    // The handles built above are shared between cases, which works because a refused call leaves
    // its tween as it was. Fresh supplies a new tween where a case needs one.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Duration(0), checked first", [&] { invalid.Duration(0); },
         "Tween duration must be greater than zero"},
        {"Duration(-1)", [&] { Fresh().Duration(-1); }, "Tween duration must be greater than zero"},
        {"Delay(-1), checked first", [&] { invalid.Delay(-1); },
         "Tween delay must be greater or equal to zero"},
        {"modifier on an invalid tween", [&] { invalid.Delay(1); }, "Invalid Tween"},
        {"modifier after Play", [&] { played.Delay(1); },
         "Tween modifiers must be applied before calling Play"},
        {"Duration on a group", [&] { group.Duration(1); },
         "Duration cannot be called on a Group or Sequence"},
        {"PingPong on a sequence", [&] { sequence.PingPong(); },
         "PingPong is not supported on group or sequence tweens, instead set PingPong on individual "
         "elements"},
        {"From on a group", [&] { group.From(); }, "From is not supported on Group or Sequence tweens"},
        {"easing on a group", [&] { group.EaseOutCubic(); },
         "Easing is not supported on group or sequence tweens, instead set easing on individual elements"},
        {"Play on an invalid tween", [&] { invalid.Play(); }, "Invalid tween"},
        {"Update on a default tween", [&] { played.Update(0.1f); },
         "Update can only be called on tweens with the Manual update mode."},
    };
    // Messages are compared in full, down to the different capitals for a modifier and for Play on
    // an invalid tween.
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.call), c.message) << c.what;
}

TEST_F(TweenHandleTest, ElementChecksRunInTheirOrder) {
    const Tween invalid;
    Tween group = Tween::Group(nullptr);
    Tween other = Tween::Group(nullptr);
    Tween owned = Fresh();
    // Makes owned an element, which the later cases need: it cannot join a second collection, and
    // modifiers, Play, Stop and Pause are refused on it.
    other.Element(owned);
    Tween looping = Fresh().Loop(2);
    Tween playing = Fresh().Play();
    Tween plain = Fresh();
    // Some cases break two rules at once, and the message shows which check comes first: an
    // invalid element given to a started tween reports the start, and given to a tween that is no
    // collection it reports the element.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"started collection", [&] { playing.Element(invalid); },
         "Tween modifiers must be applied before calling Play"},
        {"invalid element before the kind of this tween", [&] { plain.Element(invalid); },
         "Invalid tween specified for Element modifier"},
        {"not a collection", [&] { plain.Element(Fresh()); },
         "Element modifier can only be called on a Sequence or Group"},
        {"element of another collection", [&] { group.Element(owned); },
         "Tween specified for Element modifier is already an element of another Tween"},
        {"started element", [&] { group.Element(playing); },
         "Element modifier must be given an Unstarted tween"},
        {"looping element", [&] { group.Element(looping); }, "Loop is not supported on Element tweens"},
        {"modifier on an added element", [&] { owned.Delay(1); },
         "Tween modifiers must be applied before calling Play"},
        {"Play on an element", [&] { owned.Play(); },
         "Play cannot be called on tweens that are part of a collection, instead call Play on the "
         "collection"},
        {"Stop on an element", [&] { owned.Stop(); },
         "Stop cannot be called on tweens that are elements in a collection, instead call Stop on the "
         "collection"},
        {"Pause on an element", [&] { owned.Pause(); },
         "Pause cannot be called on tweens that are part of a collection, instead call Pause on the "
         "collection"},
        {"a collection in itself", [&] { group.Element(group); },
         "A collection cannot be an element of itself"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.call), c.message) << c.what;
    EXPECT_TRUE(owned.isValid());
    EXPECT_FALSE(owned.isPlaying()) << "an element reads as not playing";
}

TEST_F(TweenHandleTest, SilentCallsOnInvalidTweens) {
    // An id that no tween is expected to have. Stopping, pausing and querying stay quiet on it,
    // whereas modifiers and Play throw.
    const Tween invalid(987654);
    EXPECT_NO_THROW(invalid.Stop());
    EXPECT_NO_THROW(invalid.Pause());
    EXPECT_FALSE(invalid.Update(0.1f));
    EXPECT_FALSE(invalid.isPlaying());
    EXPECT_EQ(invalid.time(), 0.0f);
}

TEST_F(TweenHandleTest, AddDelayNeverGoesBelowZeroAndARefusedDurationLeavesTheTweenUnstarted) {
    // 2 - 5 would be -3, so the delay is held at 0.
    Tween t = Fresh().Delay(2).AddDelay(-5);
    EXPECT_EQ(internals::TweenContext::Find(t.instanceId())->delay(), 0.0f);
    Tween::Wait(nullptr, 1).Play();  // the updater, which reclaims unstarted tweens
    const auto before = internals::TweenContext::GetStateCount(internals::TweenContext::State::Created);
    EXPECT_EQ(Refusal([] { Tween::Wait(nullptr, 0); }), "Tween duration must be greater than zero");
    // The duration is refused after the context was made, so there is one more unstarted tween.
    // Together with t that makes two, and the step below lets the updater free both.
    EXPECT_EQ(internals::TweenContext::GetStateCount(internals::TweenContext::State::Created), before + 1);
    Step(0.1f);
    EXPECT_EQ(internals::TweenContext::GetStateCount(internals::TweenContext::State::Created), 0);
}

TEST_F(TweenHandleTest, ManualTweensAdvanceOnlyThroughUpdate) {
    Tween t = Fresh().UpdateMode(UpdateMode::Manual).Play();
    Step(0.5f);
    EXPECT_EQ(box.writes, std::vector<float>({0})) << "the updater leaves manual tweens alone";
    // The one write so far came from Play. Update returns true while there is more to run, here at
    // 0.5, and false at 1, where the tween also ends.
    EXPECT_TRUE(t.Update(0.5f));
    EXPECT_FLOAT_EQ(box.value, 0.5f);
    EXPECT_FALSE(t.Update(0.5f)) << "the end is reached";
    EXPECT_FALSE(t.isValid());
}

TEST_F(TweenHandleTest, TimeQueriesWhilePlaying) {
    Tween t = Fresh().Delay(1).Duration(1).Play();
    // time() counts the delay, and normalizedTime() divides by delay plus duration, 0.5 / 2 =
    // 0.25, while duration() leaves the delay out.
    Step(0.5f);
    EXPECT_FLOAT_EQ(t.time(), 0.5f);
    EXPECT_FLOAT_EQ(t.normalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(t.duration(), 1.0f);
    t.Pause();
    EXPECT_TRUE(t.isPaused());
    EXPECT_EQ(t.time(), 0.0f) << "only while playing";
}

TEST_F(TweenHandleTest, StaticStopsMatchTargetAndId) {
    Box other;
    // The tweens differ in target, id and state, so the stops below can be told apart by what
    // survives them.
    Tween a = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Play();
    Tween b = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Id(7).Play();
    Tween paused = Tween::FromTo(&provider, &box, 0.0f, 1.0f).Play();
    paused.Pause();
    Tween manual = Tween::FromTo(&provider, &box, 0.0f, 1.0f).UpdateMode(UpdateMode::Manual).Play();
    Tween unstarted = Tween::FromTo(&provider, &box, 0.0f, 1.0f);
    Tween elsewhere = Tween::FromTo(&provider, &other, 0.0f, 1.0f).Id(7).Play();

    // The literal 0 selects the overload for an id, and nullptr the one for a target.
    Tween::Stop(0);
    EXPECT_TRUE(a.isValid() && b.isValid()) << "id 0 stops nothing";
    Tween::Stop(nullptr);
    EXPECT_TRUE(a.isValid()) << "no target stops nothing";

    // Both must match: elsewhere has id 7 but another target, and a has the target but not the id.
    Tween::Stop(&box, 7);
    EXPECT_FALSE(b.isValid());
    EXPECT_TRUE(elsewhere.isValid() && a.isValid());

    // By target alone, whatever the id; paused and manual tweens are included.
    Tween::Stop(&box);
    EXPECT_FALSE(a.isValid() || paused.isValid() || manual.isValid());
    EXPECT_TRUE(unstarted.isValid()) << "unstarted tweens are not stopped";
    Tween::Stop(7);
    EXPECT_FALSE(elsewhere.isValid());
}

TEST_F(TweenHandleTest, FromModifierTurnsAToTweenAround) {
    box.value = 10;
    // From makes the given 2 the start and the box's 10 the end, so half-way is 2 + 8 * 0.5 = 6.
    Tween::To(&provider, &box, 2.0f).From().Play();
    Step(0.5f);
    EXPECT_EQ(box.writes, std::vector<float>({2, 6})) << "from 2 to the target's own 10";
}

TEST_F(TweenHandleTest, EasingShortcutsSetTheirSide) {
    Tween::FromTo(&provider, &box, 0.0f, 1.0f).EaseOutCubic().Play();
    Tween::FromTo(&provider, &box, 0.0f, 1.0f).EaseInQuadratic().EaseOutCubic().Play();
    Step(0.25f);
    // Both tweens write to the same box: entries 0 and 1 are the start values from Play, entries 2
    // and 3 come from the step, in play order.
    ASSERT_EQ(box.writes.size(), 4u);
    EXPECT_FLOAT_EQ(box.writes[2], 1 - 0.75f * 0.75f * 0.75f);
    // With both sides set, the first half follows the quadratic: 2 * 0.25 * 0.25 = 0.125. The
    // first tween has an out side alone and uses the cubic over its whole length.
    EXPECT_FLOAT_EQ(box.writes[3], 0.125f) << "quadratic on the first half";
}

TEST_F(TweenHandleTest, WaitForTweenHoldsWhileTheTweenIsValid) {
    Tween t = Tween::Wait(nullptr, 0.25f).Play();
    WaitForTween wait(t);
    EXPECT_TRUE(wait.KeepWaiting());
    // The tween is freed at its end, which turns the handle invalid and lets the wait finish.
    Step(0.25f);
    EXPECT_FALSE(wait.KeepWaiting());
}

}  // namespace
}  // namespace ql::tweening
