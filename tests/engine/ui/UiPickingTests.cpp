/*
 * Checks which element a point hits and where pointer events go. The helpers build a 200x200 panel
 * of absolutely placed boxes, so a box's position can be read off the call that makes it. Picking
 * uses the boxes of the last layout, so tests either pick through a helper that updates first or
 * update by hand. The pointer tests log watched events as text and compare the whole list, which
 * fixes the order of hover, capture and pointer events as well as their targets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/InputEvents.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {
namespace {

// The offsets count from the parent, and absolute placement keeps siblings from moving each other.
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

struct Scene {
    Panel panel{PanelSettings{PanelScaleMode::ConstantPixelSize}};
    // Initialised from panel, so it must stay declared after it.
    VisualElement& root = *panel.visualTree();
    Scene() { panel.SetScreenSize(200, 200); }
    // Updates the layout before the pick, so changes made since the last call count. Tests that
    // need the state before an update call panel.Pick directly.
    std::string At(float x, float y) {
        panel.UpdateLayoutNow();
        VisualElement* e = panel.Pick({x, y});
        return e ? e->Name() : "-";
    }
};

TEST(UiPickingTests, TopmostPickableElementUnderThePoint) {
    Scene s;
    Box(s.root, "a", 10, 10, 50, 50);
    Box(s.root, "b", 40, 40, 50, 50);  // over a: drawn after it
    // The ignored box lets the point through to what lies behind, but its child can still be
    // picked: (135, 25) lies in the child at 130..140, 20..30.
    auto ignored = Box(s.root, "ignored", 120, 10, 50, 50);
    ignored->pickingMode = PickingMode::Ignore;
    Box(*ignored, "inIgnored", 10, 10, 10, 10);
    // Hidden visibility takes out the element itself, not a child that sets itself visible;
    // display: none below takes out the child as well.
    auto hidden = Box(s.root, "hidden", 10, 120, 30, 30);
    hidden->style().visibility = Visibility::Hidden;
    Box(*hidden, "visibleInHidden", 20, 20, 5, 5)->style().visibility = Visibility::Visible;
    auto none = Box(s.root, "none", 40, 120, 15, 15);
    none->style().display = DisplayStyle::None;
    Box(*none, "inNone", 0, 0, 10, 10);
    // The child covers x 80..110 and its parent ends at 90, so 85 hits the child and 95 does not.
    // In the pair below, which has no clipping, 95 hits.
    auto clip = Box(s.root, "clip", 60, 120, 30, 30);
    clip->style().overflow = Overflow::Hidden;
    Box(*clip, "clipped", 20, 0, 30, 10);  // sticks out on the right
    auto open = Box(s.root, "open", 60, 160, 30, 30);
    Box(*open, "overflowing", 20, 0, 30, 10);
    // 40 x 20 at (120, 120), turned a quarter about its centre (140, 130):
    // it now covers x 130..150, y 110..150.
    Box(s.root, "rotated", 120, 120, 40, 20)->style().rotate = Rotate(Angle(90));
    // 20 x 20 at (10, 170) scaled twice about its centre (20, 180).
    Box(s.root, "scaled", 10, 170, 20, 20)->style().scale = Scale(Vector3(2, 2, 1));
    auto zero = Box(s.root, "zeroScale", 160, 160, 20, 20);
    zero->style().scale = Scale(Vector3(0, 0, 1));

    struct Case {
        float x, y;
        const char* expected;
    };
    const Case cases[] = {
        {20, 20, "a"},
        {45, 45, "b"},
        {89.5f, 89.5f, "b"},
        {90, 90, "root"},  // the right and bottom edges are outside
        {125, 15, "root"},
        {135, 25, "inIgnored"},
        {15, 125, "root"},
        {32, 142, "visibleInHidden"},
        {45, 125, "root"},
        {70, 125, "clip"},
        {85, 125, "clipped"},
        {95, 125, "root"},  // inside the child's box, outside its clipping parent
        {95, 165, "overflowing"},
        {140, 112, "rotated"},  // outside the box as laid out, inside as drawn
        {125, 125, "root"},     // the other way round
        {2, 162, "scaled"},
        {165, 165, "root"},  // not drawn at all
        {250, 250, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.At(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(UiPickingTests, PicksFollowTheTreeAndTheLastUpdate) {
    Scene s;
    auto e = Box(s.root, "e", 0, 0, 20, 20);
    // A geometry callback picks in the middle of the update, then moves the
    // element: the next layout pass must count.
    e->RegisterCallback<GeometryChangedEvent>([&](const GeometryChangedEvent& g) {
        s.panel.Pick({5, 5});
        // The first event has x = 0 and moves the element to 100; the second has x = 100 and
        // writes nothing, so the update ends.
        if (g.newRect.x == 0)
            e->style().left = 100.0f;
    });
    s.panel.UpdateLayoutNow();
    EXPECT_EQ(s.panel.Pick({105, 5}), e.get());
    EXPECT_EQ(s.panel.Pick({5, 5}), &s.root);
    // Added after e, so it is on top once it has a box; the call to At runs the layout that gives
    // it one.
    auto over = Box(s.root, "over", 100, 0, 20, 20);
    EXPECT_EQ(s.panel.Pick({105, 5}), s.root.Q("e"));  // not laid out yet: no box
    EXPECT_EQ(s.At(105, 5), "over");
    over->RemoveFromHierarchy();
    EXPECT_EQ(s.panel.Pick({105, 5}), e.get());  // gone at once
}

TEST(UiPickingTests, CoordinatesThroughTransforms) {
    Scene s;
    auto outer = Box(s.root, "outer", 50, 50, 100, 100);
    outer->style().scale = Scale(Vector3(2, 2, 1));  // about (100, 100)
    // Its centre is (10 + 20, 20 + 10) = (30, 30) in outer, and the translation moves it to (35,
    // 30). The turn is about the centre and leaves that point in place.
    auto inner = Box(*outer, "inner", 10, 20, 40, 20);
    inner->style().rotate = Rotate(Angle(90));
    inner->style().translate = Translate(Length(5), Length(0));
    s.panel.UpdateLayoutNow();
    // Local (10, 10) of outer is 40 left and up of its centre: doubled.
    const Vector2 world = outer->LocalToWorld({10, 10});
    EXPECT_NEAR(world.x, 20, 1e-4);
    EXPECT_NEAR(world.y, 20, 1e-4);
    for (Vector2 local : {Vector2{0, 0}, Vector2{39, 19}, Vector2{12.5f, 3}}) {
        const Vector2 back = inner->WorldToLocal(inner->LocalToWorld(local));
        EXPECT_NEAR(back.x, local.x, 1e-3);
        EXPECT_NEAR(back.y, local.y, 1e-3);
    }
    // Inner's centre: outer-local (35, 30), drawn at world 100 + 2 * (35 - 50)
    // = 70 and 100 + 2 * (30 - 50) = 60.
    const Vector2 centre = inner->LocalToWorld({20, 10});
    EXPECT_NEAR(centre.x, 70, 1e-3);
    EXPECT_NEAR(centre.y, 60, 1e-3);
    EXPECT_EQ(s.panel.Pick(centre), inner.get());
}

// ---- capture and pointer routing ----

struct Pointers : Scene {
    std::vector<std::string> log;
    // Logs pointer and capture events at their target: an event that also reaches an ancestor has
    // a different currentTarget there and is skipped. Enter and leave are logged without that
    // check, as each element entered or left gets its own. The callbacks hold this, so the object
    // must stay where it is.
    void Watch(VisualElement& e) {
        const std::string n = e.Name();
        e.RegisterCallback<PointerDownEvent>([this, n](const PointerDownEvent& ev) {
            if (ev.currentTarget() == ev.target)
                log.push_back("down " + n);
        });
        // The logged position is relative to the receiving element and cut to a whole number.
        e.RegisterCallback<PointerMoveEvent>([this, n](const PointerMoveEvent& ev) {
            if (ev.currentTarget() == ev.target)
                log.push_back("move " + n + " " + std::to_string(int(ev.localPosition.x)));
        });
        e.RegisterCallback<PointerUpEvent>([this, n](const PointerUpEvent& ev) {
            if (ev.currentTarget() == ev.target)
                log.push_back("up " + n);
        });
        e.RegisterCallback<PointerCaptureEvent>([this, n](const PointerCaptureEvent& ev) {
            if (ev.currentTarget() == ev.target)
                log.push_back("capture " + n);
        });
        // relatedTarget is the element that took the capture over; after a plain release it is
        // null.
        e.RegisterCallback<PointerCaptureOutEvent>([this, n](const PointerCaptureOutEvent& ev) {
            if (ev.currentTarget() == ev.target)
                log.push_back("out " + n + (ev.relatedTarget ? " to " + ev.relatedTarget->Name() : ""));
        });
        e.RegisterCallback<PointerEnterEvent>(
            [this, n](const PointerEnterEvent&) { log.push_back("enter " + n); });
        e.RegisterCallback<PointerLeaveEvent>(
            [this, n](const PointerLeaveEvent&) { log.push_back("leave " + n); });
    }
    // Hides the At of the base. It builds an input and does not update the layout, so each test
    // updates before it sends one.
    PointerInput At(float x, float y, int id = PointerId::mousePointerId) {
        PointerInput in;
        in.pointerId = id;
        in.position = {x, y};
        in.button = 0;
        return in;
    }
};

// Hover follows the pointer even while a holds it: the move to (120, 10) logs "leave a" and "enter
// b", yet the move itself goes to a with local x 120. After the up, the move to 121 reaches b at
// 121 - 100 = 21.
TEST(UiPickingTests, CaptureKeepsThePointerUntilTheUp) {
    Pointers s;
    auto a = Box(s.root, "a", 0, 0, 50, 50);
    auto b = Box(s.root, "b", 100, 0, 50, 50);
    s.Watch(*a);
    s.Watch(*b);
    a->RegisterCallback<PointerDownEvent>([&](const PointerDownEvent& e) { a->CapturePointer(e.pointerId); });
    s.panel.UpdateLayoutNow();
    s.panel.SendPointerDown(s.At(10, 10));
    EXPECT_TRUE(a->HasPointerCapture(PointerId::mousePointerId));
    EXPECT_EQ(s.panel.SendPointerMove(s.At(120, 10)), a.get());  // over b, still a's
    s.panel.SendPointerUp(s.At(120, 10));
    EXPECT_FALSE(a->HasPointerCapture(PointerId::mousePointerId));
    EXPECT_EQ(s.panel.SendPointerMove(s.At(121, 10)), b.get());
    EXPECT_EQ(s.log, (std::vector<std::string>{"enter a", "down a", "capture a", "leave a", "enter b",
                                               "move a 120", "up a", "out a", "move b 21"}));
}

TEST(UiPickingTests, CaptureOutWhenAnotherElementCapturesAndPerPointer) {
    Pointers s;
    auto a = Box(s.root, "a", 0, 0, 50, 50);
    auto b = Box(s.root, "b", 100, 0, 50, 50);
    s.Watch(*a);
    s.Watch(*b);
    s.panel.UpdateLayoutNow();
    const int finger = PointerId::touchPointerIdBase;
    a->CapturePointer(finger);
    b->CapturePointer(PointerId::mousePointerId);  // another pointer: a keeps its own
    EXPECT_EQ(s.panel.GetCapturingElement(finger), a.get());
    b->CapturePointer(finger);
    EXPECT_EQ(s.panel.GetCapturingElement(finger), b.get());
    a->ReleasePointer(finger);  // not a's any more: nothing happens
    EXPECT_EQ(s.panel.GetCapturingElement(finger), b.get());
    // The first "capture b" is the mouse, which leaves a's finger alone; the second is the finger,
    // after a has lost it.
    EXPECT_EQ(s.log, (std::vector<std::string>{"capture a", "capture b", "out a to b", "capture b"}));
    // A captured element leaving the panel no longer holds the pointer.
    b->RemoveFromHierarchy();
    EXPECT_EQ(s.panel.GetCapturingElement(finger), nullptr);
    // With the capture gone, the move goes by position again and finds a.
    EXPECT_EQ(s.panel.SendPointerMove(s.At(10, 10, finger)), a.get());
    // Out-of-range ids are ignored.
    a->CapturePointer(PointerId::maxPointers);
    EXPECT_FALSE(a->HasPointerCapture(PointerId::maxPointers));
}

// Enter events run from the outside in and leave events from the inside out. Going from inner to
// outer gives no new enter for outer, which was hovered already. Local x is 15 - 10 = 5 in inner
// and 155 - 150 = 5 in other.
TEST(UiPickingTests, HoverEntersAndLeavesNestedElements) {
    Pointers s;
    auto outer = Box(s.root, "outer", 0, 0, 100, 100);
    auto inner = Box(*outer, "inner", 10, 10, 20, 20);
    auto other = Box(s.root, "other", 150, 0, 20, 20);
    for (auto* e : {outer.get(), inner.get(), other.get()})
        s.Watch(*e);
    s.panel.UpdateLayoutNow();
    s.panel.SendPointerMove(s.At(15, 15));
    EXPECT_TRUE(HasAll(inner->pseudoStates(), PseudoStates::Hover));
    EXPECT_TRUE(HasAll(outer->pseudoStates(), PseudoStates::Hover));
    s.panel.SendPointerMove(s.At(50, 50));
    s.panel.SendPointerMove(s.At(155, 5));
    EXPECT_FALSE(HasAll(outer->pseudoStates(), PseudoStates::Hover));
    EXPECT_EQ(s.panel.HoveredElement(PointerId::mousePointerId), other.get());
    // A lifted finger hovers nothing.
    const int finger = PointerId::touchPointerIdBase + 2;
    // Hover is kept per pointer: the log has no leave for other, which the mouse is still over.
    PointerInput touch = s.At(15, 15, finger);
    touch.pointerType = PointerType::Touch;
    s.panel.SendPointerDown(touch);
    s.panel.SendPointerUp(touch);
    EXPECT_EQ(s.panel.HoveredElement(finger), nullptr);
    EXPECT_EQ(s.log, (std::vector<std::string>{"enter outer", "enter inner", "move inner 5", "leave inner",
                                               "move outer 50", "leave outer", "enter other", "move other 5",
                                               "enter outer", "enter inner", "down inner", "up inner",
                                               "leave inner", "leave outer"}));
}

}  // namespace
}  // namespace ql::engine
