/*
 * Drives mouse, wheel, touch and key input through the device into panels and checks what elements
 * and manipulators receive. Rig joins an engine, a panel and the current input device: a test
 * queues device calls, then steps a frame, and the callbacks run during that step. Checks on
 * delivered input thus follow a Frame() or Click(), while calls made straight on an element, such
 * as CapturePointer, take effect at once. Mouse position and held buttons carry over from one part
 * of a test to the next, so the order of the parts matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Engine.h"
#include "engine/InputDevice.h"
#include "engine/ui/InputEvents.h"
#include "engine/ui/Manipulators.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// Fixes the place by absolute offsets, so that a test can work out by hand what lies under a
// point: 10, 10, 50, 30 covers x 10 to 60 and y 10 to 40. The returned reference lets an element
// outlive its removal from the tree.
std::shared_ptr<VisualElement> Box(VisualElement& parent, const char* name, float x, float y, float w,
                                   float h) {
    auto e = std::make_shared<VisualElement>(name);
    auto& s = e->style();
    s.position = Position::Absolute;
    s.left = x;
    s.top = y;
    s.width = w;
    s.height = h;
    parent.Add(e);
    return e;
}

// An engine, a 200 x 200 panel at scale 1 and the device, stepped in 50 ms
// frames.
struct Rig {
    Engine engine;
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize}};
    InputDevice& input = InputDevice::Current();
    Rig() {
        panel.SetScreenSize(200, 200);
        engine.Step(0.05f);
    }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i)
            engine.Step(0.05f);
    }
    // Queues move, press and release together, so the whole click is delivered within one frame,
    // in that order. The mouse stays at `at`, and a later press without a move starts from there.
    void Click(Vector2 at, MouseButton button = MouseButton::LeftMouse) {
        input.MoveMouse(at);
        input.PressMouse(button);
        input.ReleaseMouse(button);
        Frame();
    }
};

TEST(UiEventInputTests, ClickableClicksOnAReleaseOverItsTarget) {
    Rig rig;
    auto button = Box(*rig.panel.visualTree(), "button", 10, 10, 50, 30);
    int clicks = 0;
    auto clickable = std::make_shared<Clickable>([&] { ++clicks; });
    button->AddManipulator(clickable);
    rig.Frame();

    rig.Click({20, 20});
    EXPECT_EQ(clicks, 1);
    rig.Click({20, 20}, MouseButton::RightMouse);  // not an activator
    EXPECT_EQ(clicks, 1);

    // Out and back in while held: the active state follows, the release clicks.
    rig.input.PressMouse();
    rig.Frame();
    EXPECT_TRUE(clickable->active());
    EXPECT_TRUE(HasAll(button->pseudoStates(), PseudoStates::Active));
    // 150,150 is outside the button, but the press is still held: the active look goes, and coming
    // back can still end in a click.
    rig.input.MoveMouse({150, 150});
    rig.Frame();
    EXPECT_FALSE(HasAll(button->pseudoStates(), PseudoStates::Active));
    rig.input.MoveMouse({30, 30});
    rig.input.ReleaseMouse();
    rig.Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button->HasPointerCapture(PointerId::mousePointerId));

    // Released outside: no click.
    rig.input.PressMouse();
    rig.input.MoveMouse({150, 150});
    rig.input.ReleaseMouse();
    rig.Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(clickable->active());

    // Another element taking the pointer ends the press without a click.
    auto thief = Box(*rig.panel.visualTree(), "thief", 100, 100, 10, 10);
    rig.Frame();
    rig.input.MoveMouse({20, 20});
    rig.input.PressMouse();
    rig.Frame();
    // No frame runs before the next check: the clickable has to drop its press as soon as it loses
    // the capture, not at the next input.
    thief->CapturePointer(PointerId::mousePointerId);
    EXPECT_FALSE(clickable->active());
    rig.input.ReleaseMouse();
    rig.Frame();
    EXPECT_EQ(clicks, 2);

    // Taken off the panel mid-press, it is ready for the next press.
    rig.input.PressMouse();
    rig.Frame();
    EXPECT_TRUE(clickable->active());
    button->RemoveFromHierarchy();
    EXPECT_FALSE(clickable->active());
    EXPECT_FALSE(HasAll(button->pseudoStates(), PseudoStates::Active));
    // The button is off the panel when this release is delivered, so the clickable cannot wait for
    // it to end the press; the removal itself had to reset the state.
    rig.input.ReleaseMouse();
    rig.Frame();
    rig.panel.visualTree()->Add(button);
    rig.Frame();
    rig.Click({20, 20});
    EXPECT_EQ(clicks, 3);

    // Removed, it listens no more.
    button->RemoveManipulator(clickable.get());
    EXPECT_EQ(clickable->target(), nullptr);
    rig.Click({20, 20});
    EXPECT_EQ(clicks, 3);
}

// Counts the presses on its target, on the way down like a priority
// recogniser.
class PressCounter : public Manipulator {
public:
    int presses = 0;
    // Registrations minus removals: 1 while attached, 0 when detached. Registering twice, or
    // moving without letting go of the old target, would show as 2.
    int registered = 0;

protected:
    void RegisterCallbacksOnTarget() override {
        ++registered;
        _id = target()->RegisterCallback<PointerDownEvent>([this](PointerDownEvent&) { ++presses; },
                                                           TrickleDown::TrickleDown);
    }
    // Relies on target() still returning the old element, so this has to run before the target is
    // changed or cleared.
    void UnregisterCallbacksFromTarget() override {
        --registered;
        target()->UnregisterCallback<PointerDownEvent>(_id);
    }

private:
    int _id = 0;
};

TEST(UiEventInputTests, AManipulatorFollowsItsTarget) {
    Rig rig;
    auto a = Box(*rig.panel.visualTree(), "a", 0, 0, 50, 50);
    auto b = Box(*rig.panel.visualTree(), "b", 100, 0, 50, 50);
    auto counter = std::make_shared<PressCounter>();
    a->AddManipulator(counter);
    a->AddManipulator(counter);  // once is enough
    EXPECT_EQ(counter->registered, 1);
    rig.Frame();
    rig.Click({10, 10});
    counter->SetTarget(b.get());  // moves: off a, onto b
    // The counter has left a, so this click adds nothing; the next one, inside b, takes presses
    // from 1 to 2.
    rig.Click({10, 10});
    rig.Click({110, 10});
    EXPECT_EQ(counter->presses, 2);
    EXPECT_EQ(counter->registered, 1);
    // An element that goes takes its manipulators' registrations with it.
    auto kept = std::make_shared<PressCounter>();
    {
        auto gone = std::make_shared<VisualElement>();
        // `gone` is held by this block alone and is destroyed at its end while `kept` lives on, so
        // a target not cleared by then would dangle.
        gone->AddManipulator(kept);
    }
    EXPECT_EQ(kept->target(), nullptr);
    EXPECT_EQ(kept->registered, 0);
}

TEST(UiEventInputTests, ActivationFiltersNeedTheirButtonAndModifiers) {
    Rig rig;
    auto button = Box(*rig.panel.visualTree(), "button", 10, 10, 50, 30);
    std::vector<std::string> clicks;
    auto clickable = std::make_shared<Clickable>([&](UIEvent* e) {
        const auto* up = e ? e->As<PointerUpEvent>() : nullptr;
        clicks.push_back(up ? std::to_string(up->button) : "?");
    });
    // Matching one filter is enough. The left button without shift matches neither, as the second
    // entry names the right button.
    clickable->activators = {{MouseButton::LeftMouse, EventModifiers::Shift}, {MouseButton::RightMouse}};
    button->AddManipulator(clickable);
    rig.Frame();
    rig.Click({20, 20});  // left without shift
    rig.Click({20, 20}, MouseButton::RightMouse);
    // Queued ahead of the click and delivered in the same frame, so shift already counts as held
    // when the left press arrives. The right button logs 1 and the left 0, which gives {"1", "0"}.
    rig.input.PressKey(KeyCode::LeftShift);
    rig.Click({20, 20});
    rig.input.ReleaseKey(KeyCode::LeftShift);
    rig.Frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"1", "0"}));
}

TEST(UiEventInputTests, AHeldClickableRepeatsInPanelTime) {
    Rig rig;
    auto button = Box(*rig.panel.visualTree(), "button", 10, 10, 50, 30);
    std::vector<int64_t> at;
    button->AddManipulator(std::make_shared<Clickable>([&] { at.push_back(rig.panel.TimeMs()); },
                                                       /*delayMs=*/300, /*intervalMs=*/100));
    rig.Frame();
    // Read before the press is delivered, yet the first call is expected at exactly this time: the
    // panel's clock still shows it while the press is handled.
    const int64_t pressed = rig.panel.TimeMs();
    rig.input.MoveMouse({20, 20});
    rig.input.PressMouse();
    // 11 frames are 550 ms: past the repeats due at 300, 400 and 500, short of the one at 600.
    rig.Frame(11);
    // Once at the press, then after the delay and at each interval.
    EXPECT_EQ(at, (std::vector<int64_t>{pressed, pressed + 300, pressed + 400, pressed + 500}));
    // Off the target the repeats pause; back on, they go on.
    rig.input.MoveMouse({150, 150});
    // 200 ms outside, room for two repeats if they did not pause. The two frames back inside make
    // one interval and so one more call.
    rig.Frame(4);
    EXPECT_EQ(at.size(), 4u);
    rig.input.MoveMouse({20, 20});
    rig.Frame(2);
    EXPECT_EQ(at.size(), 5u);
    rig.input.ReleaseMouse();
    rig.Frame(10);
    EXPECT_EQ(at.size(), 5u);  // the release adds none
    // A second press starts over with its own delay.
    rig.input.PressMouse();
    // 250 ms is short of the 300 ms delay, so the sixth call is the press itself. Two more frames
    // make 350 ms: the delay is over, the repeat at 400 is not yet due.
    rig.Frame(5);
    EXPECT_EQ(at.size(), 6u);
    rig.Frame(2);
    EXPECT_EQ(at.size(), 7u);
}

TEST(UiEventInputTests, TheDeviceDeliversInTheNextFrameAndReportsItsState) {
    Rig rig;
    auto box = Box(*rig.panel.visualTree(), "box", 0, 0, 100, 100);
    std::vector<std::string> log;
    box->RegisterCallback<PointerDownEvent>([&](const PointerDownEvent& e) {
        log.push_back("down " + std::to_string(e.pointerId) + (e.isPrimary ? " primary" : "") + " at " +
                      std::to_string(int(e.position.x)) + "," + std::to_string(int(e.position.y)));
    });
    box->RegisterCallback<PointerMoveEvent>([&](const PointerMoveEvent& e) {
        log.push_back("move " + std::to_string(e.pointerId) + " by " +
                      std::to_string(int(e.deltaPosition.x)));
    });
    box->RegisterCallback<PointerUpEvent>(
        [&](const PointerUpEvent& e) { log.push_back("up " + std::to_string(e.pointerId)); });
    box->RegisterCallback<PointerCancelEvent>(
        [&](const PointerCancelEvent& e) { log.push_back("cancel " + std::to_string(e.pointerId)); });
    box->RegisterCallback<WheelEvent>(
        [&](const WheelEvent& e) { log.push_back("wheel " + std::to_string(int(e.delta.y))); });
    rig.Frame();

    rig.input.BeginTouch(0, {10, 10});
    rig.input.BeginTouch(1, {20, 20});
    EXPECT_TRUE(log.empty());  // queued until the frame
    EXPECT_EQ(rig.input.touchCount(), 0);
    rig.Frame();
    ASSERT_EQ(rig.input.touchCount(), 2);
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(rig.input.GetTouch(1).fingerId, 1);
    rig.input.MoveTouch(1, {25, 20});
    rig.Frame();
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(rig.input.GetTouch(1).phase, TouchPhase::Moved);
    EXPECT_EQ(rig.input.GetTouch(1).deltaPosition, Vector2(5, 0));
    rig.input.EndTouch(0);
    rig.input.CancelTouch(1);
    rig.Frame();
    // A finger that has gone is still reported for one frame, with a phase that tells a normal end
    // from a cancel; a frame later the count is 0.
    EXPECT_EQ(rig.input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(rig.input.GetTouch(1).phase, TouchPhase::Canceled);
    rig.Frame();
    EXPECT_EQ(rig.input.touchCount(), 0);

    // The wheel and the press take their position from this move. The log expects a delta of 0 for
    // it, not 50, as it is the first mouse move of the test.
    rig.input.MoveMouse({50, 60});
    rig.input.ScrollWheel({0, 3});
    rig.input.PressMouse(MouseButton::RightMouse);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetMouseButton(MouseButton::RightMouse));
    EXPECT_FALSE(rig.input.GetMouseButton(MouseButton::LeftMouse));
    EXPECT_EQ(rig.input.mousePosition(), Vector2(50, 60));
    // Finger n logs as pointer t0 + n, while the mouse logs as 0. Of the two fingers, just the
    // first one down is primary.
    const int t0 = PointerId::touchPointerIdBase;
    EXPECT_EQ(log, (std::vector<std::string>{"down " + std::to_string(t0) + " primary at 10,10",
                                             "down " + std::to_string(t0 + 1) + " at 20,20",
                                             "move " + std::to_string(t0 + 1) + " by 5",
                                             "up " + std::to_string(t0), "cancel " + std::to_string(t0 + 1),
                                             "move 0 by 0", "wheel 3", "down 0 primary at 50,60"}));

    EXPECT_THROW(rig.input.MoveTouch(0, {}), base::InvalidOperationException);
    // Still queued when the same finger is begun again: the second call has to throw although no
    // frame has delivered the first.
    rig.input.BeginTouch(0, {});
    EXPECT_THROW(rig.input.BeginTouch(0, {}), base::InvalidOperationException);
    EXPECT_THROW(rig.input.BeginTouch(PointerId::touchPointerCount, {}), base::ArgumentOutOfRangeException);
    EXPECT_THROW(rig.input.GetTouch(5), base::ArgumentOutOfRangeException);
}

TEST(UiEventInputTests, PointersGoToTheRightPanelInItsUnits) {
    Rig rig;
    // One unit is two pixels here, and this panel lies above the rig's: a point inside `high` goes
    // there although `low` covers the same pixels.
    Panel top{PanelSettings{PanelScaleMode::ConstantPixelSize, 2}};
    top.SetScreenSize(200, 200);
    auto low = Box(*rig.panel.visualTree(), "low", 0, 0, 200, 200);
    auto high = Box(*top.visualTree(), "high", 0, 0, 50, 50);  // 100 x 100 pixels
    std::vector<std::string> log;
    for (auto* e : {low.get(), high.get()})
        e->RegisterCallback<PointerDownEvent>([&, e](const PointerDownEvent& ev) {
            log.push_back(e->Name() + " " + std::to_string(int(ev.localPosition.x)));
            e->CapturePointer(ev.pointerId);
        });
    high->RegisterCallback<PointerMoveEvent>([&](const PointerMoveEvent& ev) {
        log.push_back("high moves " + std::to_string(int(ev.position.x)));
    });
    rig.Frame();
    rig.input.BeginTouch(0, {60, 10});   // over high: 30 panel units
    rig.input.BeginTouch(1, {150, 10});  // nothing of the top panel there
    // 190 pixels become 95 units by the top panel's scale, since the capture and not the point
    // decides who gets the move.
    rig.input.MoveTouch(0, {190, 10});   // captured by high, outside it
    rig.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"high 30", "low 150", "high moves 95"}));
}

TEST(UiEventInputTests, HeldModifierKeysReachTheEvents) {
    Rig rig;
    std::vector<std::string> log;
    rig.panel.visualTree()->RegisterCallback<KeyDownEvent>([&](const KeyDownEvent& e) {
        log.push_back(std::to_string(static_cast<int>(e.keyCode)) + (e.shiftKey() ? "+shift" : "") +
                      (e.ctrlKey() ? "+ctrl" : "") + (e.character ? std::string(1, char(e.character)) : ""));
    });
    rig.input.PressKey(KeyCode::LeftShift);
    rig.input.PressKey(KeyCode::A, U'A');
    // Modifiers follow the queue, not the state at the end of the frame: shift is on for its own
    // key down and for A, and off again for the control key and C, though all five inputs arrive
    // in one frame.
    rig.input.ReleaseKey(KeyCode::LeftShift);
    rig.input.PressKey(KeyCode::RightControl);
    rig.input.PressKey(KeyCode::C);
    rig.Frame();
    EXPECT_TRUE(rig.input.GetKey(KeyCode::RightControl));
    EXPECT_FALSE(rig.input.GetKey(KeyCode::LeftShift));
    EXPECT_EQ(rig.input.modifiers(), EventModifiers::Control);
    EXPECT_EQ(log, (std::vector<std::string>{"304+shift", "97+shiftA", "305+ctrl", "99+ctrl"}));
}

}  // namespace
}  // namespace ql::engine
