// The panel's side of events: picking, pointer capture, hover, routing of
// device input, focus, and the element calls built on them.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/FocusController.h"
#include "engine/ui/InputEvents.h"
#include "engine/ui/Manipulators.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

namespace detail {

// The event state of one panel, made by Panel::Events at first need. Capture and hover are weak
// pointers, so they never keep a removed element alive; the chains hold shared pointers, but just
// while UpdateHover runs.
struct PanelEvents {
    struct PointerState {
        std::weak_ptr<VisualElement> capture;
        std::weak_ptr<VisualElement> hover;
        Vector2 last;
        bool seen = false;
    };
    explicit PanelEvents(Panel& panel) : focus(panel) {
        // Room for hover chains 32 elements deep, so pointer moves in trees up to that depth do
        // not allocate.
        oldChain.reserve(32);
        newChain.reserve(32);
    }
    PointerState pointers[PointerId::maxPointers];
    FocusController focus;
    // Starts below the panel's first generation of 1, so the first Pick always works out the
    // bounds.
    uint64_t boundsGeneration = 0;
    std::vector<std::shared_ptr<VisualElement>> oldChain, newChain;  // hover changes
};

}  // namespace detail

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// The transform an element is drawn with, about its centre (as the painter
// draws it); identity when it has none.
struct ElementTransform {
    float cx = 0, cy = 0;    // centre in the parent's space, translation included
    float hw = 0, hh = 0;    // half the size
    float cos = 1, sin = 0;  // rotation
    float sx = 1, sy = 1;
    bool identity = true;
};

// A percentage translation refers to the element's own size: 50 percent of a width of 200 moves it
// by 100. With x = 10, width 100 and a translation of 20, hw is 50 and cx is 80.
ElementTransform TransformOf(const VisualElement& e) {
    const auto& s = e.resolvedStyle();
    const Rect& r = e.layout();
    ElementTransform t;
    const float tx =
        s.translate.x.unit == LengthUnit::Percent ? s.translate.x.value * r.width / 100 : s.translate.x.value;
    const float ty = s.translate.y.unit == LengthUnit::Percent ? s.translate.y.value * r.height / 100
                                                               : s.translate.y.value;
    const float deg = s.rotate.angle.ToDegrees();
    t.sx = s.scale.value.x;
    t.sy = s.scale.value.y;
    t.identity = tx == 0 && ty == 0 && deg == 0 && t.sx == 1 && t.sy == 1;
    t.hw = r.width / 2;
    t.hh = r.height / 2;
    t.cx = r.x + tx + t.hw;
    t.cy = r.y + ty + t.hh;
    // Without a rotation cos and sin keep their defaults of 1 and 0, which saves the trigonometry.
    if (deg != 0) {
        t.cos = std::cos(deg * kDegToRad);
        t.sin = std::sin(deg * kDegToRad);
    }
    return t;
}

// A point of the parent's space in the element's own space.
Vector2 ParentToLocal(const VisualElement& e, Vector2 p) {
    const Rect& r = e.layout();
    const auto& s = e.resolvedStyle();
    // The common case, decided on the raw numbers: a translation of zero is zero in either unit,
    // so the percentages need not be worked out.
    if (s.translate.x.value == 0 && s.translate.y.value == 0 && s.rotate.angle.value == 0 &&
        s.scale.value.x == 1 && s.scale.value.y == 1)
        return {p.x - r.x, p.y - r.y};
    // With x = 10, width 100 and a scale of 2, the centre is 60. A parent x of 110 lies 50 from
    // it, which is 25 unscaled, so the local x is 25 + 50 = 75.
    const ElementTransform t = TransformOf(e);
    const float qx = p.x - t.cx, qy = p.y - t.cy;
    // Undo the rotation, then the scale.
    float x = qx * t.cos + qy * t.sin;
    float y = -qx * t.sin + qy * t.cos;
    // A scale of zero has no inverse. NaN fails every comparison in ContainsPoint and PickIn, so
    // such a point lies inside nothing.
    if (t.sx == 0 || t.sy == 0)
        return {std::nanf(""), std::nanf("")};
    x /= t.sx;
    y /= t.sy;
    return {x + t.hw, y + t.hh};
}

// The inverse of ParentToLocal, so the steps run the other way: scale about the centre, rotate,
// then move to the centre in the parent's space. The two must change together.
Vector2 LocalToParent(const VisualElement& e, Vector2 p) {
    const ElementTransform t = TransformOf(e);
    if (t.identity)
        return {p.x + e.layout().x, p.y + e.layout().y};
    const float x = (p.x - t.hw) * t.sx, y = (p.y - t.hh) * t.sy;
    return {x * t.cos - y * t.sin + t.cx, x * t.sin + y * t.cos + t.cy};
}

// The axis-aligned box in the parent's space of `local`, a box of the
// element's own space.
Rect ToParentBox(const VisualElement& e, const Rect& local) {
    // A turned box is no longer axis-aligned, so its four corners are mapped and enclosed. A
    // square of side 100 turned by 45 degrees gives a box about 141 wide, which is why PickIn
    // tests the exact shape as well.
    const ElementTransform t = TransformOf(e);
    if (t.identity)
        return {local.x + e.layout().x, local.y + e.layout().y, local.width, local.height};
    const Vector2 corners[4] = {LocalToParent(e, {local.x, local.y}),
                                LocalToParent(e, {local.x + local.width, local.y}),
                                LocalToParent(e, {local.x, local.y + local.height}),
                                LocalToParent(e, {local.x + local.width, local.y + local.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Visibility is left out on purpose of the test: a hidden element can still have visible children,
// so PickIn checks it per element. Leaving out zero scales keeps their missing inverse away from
// picking.
bool NotDrawn(const ResolvedStyle& s) {
    return s.display == DisplayStyle::None || s.scale.value.x == 0 || s.scale.value.y == 0;
}

// Works out every element's picking bounds, children first.
void ComputePickingBounds(VisualElement& e) {
    if (NotDrawn(e.resolvedStyle())) {
        // A width of -1 contains no point and tells the parent to leave this box out. The
        // descendants keep their old bounds, which are not read because PickIn stops at this
        // element.
        e.PickingBounds() = {0, 0, -1, -1};
        return;
    }
    const Rect& r = e.layout();
    float x0 = 0, y0 = 0, x1 = r.width, y1 = r.height;
    const bool clips = e.resolvedStyle().overflow == Overflow::Hidden;
    for (const auto& c : e.HierarchyChildren()) {
        ComputePickingBounds(*c);
        const Rect& b = c->PickingBounds();
        // The child's own bounds were still needed, so the recursion comes before this test. A
        // clipping element shows nothing outside its box, so the children cannot widen it.
        if (clips || b.width < 0)
            continue;
        // The box grows from the element's own: a parent 100 wide with a child at x = 80 and width
        // 50 ends with x1 = 130, so the part of the child that sticks out can be picked.
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.width);
        y1 = std::max(y1, b.y + b.height);
    }
    e.PickingBounds() = ToParentBox(e, {x0, y0, x1 - x0, y1 - y0});
}

// Finds the topmost hit by depth-first search, passing the point down in each element's own space.
// It relies on ComputePickingBounds having run for the current geometry.
VisualElement* PickIn(VisualElement& e, Vector2 parentPoint) {
    const Rect& b = e.PickingBounds();
    // A coarse test that skips whole subtrees. It is written as a negated conjunction so that a
    // NaN coordinate is rejected too; the right and bottom edges count here, but ContainsPoint
    // excludes them below.
    if (!(parentPoint.x >= b.x && parentPoint.y >= b.y && parentPoint.x <= b.x + b.width &&
          parentPoint.y <= b.y + b.height))
        return nullptr;  // nothing of the subtree is drawn there (or at all)
    const auto& s = e.resolvedStyle();
    const Vector2 local = ParentToLocal(e, parentPoint);
    const bool inside = e.ContainsPoint(local);
    // Outside a clipping element its children are not visible either. Without clipping the search
    // goes on, as children may stick out.
    if (!inside && s.overflow == Overflow::Hidden)
        return nullptr;
    // Children are drawn after their parent and later siblings over earlier ones.
    const auto& children = e.HierarchyChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (VisualElement* hit = PickIn(**it, local))
            return hit;
    // Tested after the children, so an element that ignores picking or is hidden still lets its
    // descendants be hit.
    if (inside && e.pickingMode == PickingMode::Position && s.visibility == Visibility::Visible)
        return &e;
    return nullptr;
}

// An element that is still owned somewhere but has left this panel counts as gone, so stale
// capture and hover entries need no cleanup when it is detached.
std::shared_ptr<VisualElement> Live(const std::weak_ptr<VisualElement>& w, const Panel* panel) {
    auto e = w.lock();
    return e && e->panel() == panel ? e : nullptr;
}

// Works for any of the pointer event types, which share these fields. Both positions are set to
// the panel position here; no conversion to an element's space takes place.
template <class E>
void FillPointer(E& e, const PointerInput& in, Vector2 delta) {
    e.pointerId = in.pointerId;
    e.pointerType = in.pointerType;
    e.isPrimary = in.isPrimary;
    e.button = in.button;
    e.pressedButtons = in.pressedButtons;
    e.position = in.position;
    e.localPosition = in.position;
    e.deltaPosition = delta;
    e.pressure = in.pressure;
    e.modifiers = in.modifiers;
}

// Guards the index into the fixed pointers array, so it has to come before each access.
bool ValidPointer(int id) {
    return id >= 0 && id < PointerId::maxPointers;
}

}  // namespace

// Defined here because PanelEvents is complete only in this source; the header just declares it,
// and a default deleter could not destroy it from there.
void Panel::EventsDeleter::operator()(detail::PanelEvents* events) const noexcept {
    delete events;
}

// Made on demand, so a panel that gets no input pays nothing. It is const because Pick is, and the
// cast is needed as the focus controller takes a mutable panel. Calls that merely look something
// up test _events instead of creating it.
detail::PanelEvents& Panel::Events() const {
    if (!_events)
        _events.reset(new detail::PanelEvents(const_cast<Panel&>(*this)));
    return *_events;
}

FocusController& Panel::focusController() {
    return Events().focus;
}

VisualElement* Panel::Pick(Vector2 point) const {
    auto& events = Events();
    // Bounds are rebuilt once per geometry generation, so many pointer moves between two updates
    // share one tree walk.
    if (events.boundsGeneration != _geometryGeneration) {
        ComputePickingBounds(*_root);
        events.boundsGeneration = _geometryGeneration;
    }
    return PickIn(*_root, point);
}

// ---- capture ----

VisualElement* Panel::GetCapturingElement(int pointerId) const {
    if (!ValidPointer(pointerId) || !_events)
        return nullptr;
    return Live(_events->pointers[pointerId].capture, this).get();
}

// The new holder is stored before either event goes out, so a handler that asks
// GetCapturingElement sees the new state. A null element releases instead, and an element of
// another panel or a bad id is ignored.
void Panel::CapturePointer(int pointerId, VisualElement* element) {
    if (!element) {
        ReleasePointer(pointerId);
        return;
    }
    if (!ValidPointer(pointerId) || element->panel() != this)
        return;
    auto& state = Events().pointers[pointerId];
    auto old = Live(state.capture, this);
    // Capturing again with the same element sends no events.
    if (old.get() == element)
        return;
    // Holds the element through the capture-out handler, which may remove it from the tree.
    auto keep = element->shared_from_this();
    state.capture = keep;
    if (old) {
        auto out = PointerCaptureOutEvent::GetPooled();
        out->pointerId = pointerId;
        out->relatedTarget = element;
        old->SendEvent(*out);
    }
    auto in = PointerCaptureEvent::GetPooled();
    in->pointerId = pointerId;
    in->relatedTarget = old.get();
    keep->SendEvent(*in);
}

void Panel::ReleasePointer(int pointerId) {
    if (!ValidPointer(pointerId) || !_events)
        return;
    auto& state = _events->pointers[pointerId];
    auto old = Live(state.capture, this);
    // Cleared before the event, so a handler that releases again finds nothing to do and the calls
    // do not recurse. An entry whose element has left the panel is cleared without an event.
    state.capture.reset();
    if (!old)
        return;
    auto out = PointerCaptureOutEvent::GetPooled();
    out->pointerId = pointerId;
    old->SendEvent(*out);
}

// ---- hover and pointer routing ----

VisualElement* Panel::HoveredElement(int pointerId) const {
    if (!ValidPointer(pointerId) || !_events)
        return nullptr;
    return Live(_events->pointers[pointerId].hover, this).get();
}

namespace {
// Moves the hover from the old element to `picked`, null for none. With root, A, B hovered before
// and root, A, C now, root and A are common: B gets a leave, C an enter, and the shared ones hear
// nothing.
void UpdateHover(Panel& panel, detail::PanelEvents& ev, const PointerInput& in, VisualElement* picked) {
    auto& state = ev.pointers[in.pointerId];
    // Locks the pointer without the panel check of Live, since an element that moved off the panel
    // must still lose its hover state; it gets no leave event.
    auto old = state.hover.lock();
    if (old.get() == picked)
        return;
    auto& oldChain = ev.oldChain;
    auto& newChain = ev.newChain;
    oldChain.clear();
    newChain.clear();
    if (old && old->panel() == &panel)
        for (VisualElement* p = old.get(); p; p = p->hierarchyParent())
            oldChain.push_back(p->shared_from_this());
    else if (old)
        old->SetPseudoState(PseudoStates::Hover, false);
    for (VisualElement* p = picked; p; p = p->hierarchyParent())
        newChain.push_back(p->shared_from_this());
    // Stored before any event, so HoveredElement already answers with the new element inside the
    // handlers.
    state.hover = picked ? picked->weak_from_this() : std::weak_ptr<VisualElement>();
    // Chains from the root down; what they share stays hovered.
    std::reverse(oldChain.begin(), oldChain.end());
    std::reverse(newChain.begin(), newChain.end());
    size_t common = 0;
    while (common < oldChain.size() && common < newChain.size() && oldChain[common] == newChain[common])
        ++common;
    // Leaves run from the deepest element up, and the enters below from the outermost down. `i-- >
    // common` tests before it decrements, so the unsigned index cannot run below zero.
    for (size_t i = oldChain.size(); i-- > common;) {
        oldChain[i]->SetPseudoState(PseudoStates::Hover, false);
        auto e = PointerLeaveEvent::GetPooled();
        FillPointer(*e, in, {});
        oldChain[i]->SendEvent(*e);
    }
    for (size_t i = common; i < newChain.size(); ++i) {
        newChain[i]->SetPseudoState(PseudoStates::Hover, true);
        auto e = PointerEnterEvent::GetPooled();
        FillPointer(*e, in, {});
        newChain[i]->SendEvent(*e);
    }
    // Lets go of the elements but keeps the buffers for the next move.
    oldChain.clear();
    newChain.clear();
}

enum class PointerKind { Down, Move, Up, Cancel };

// The path of each pointer event: note the position, pick, update the hover, send to the capturing
// or else the picked element, then release the capture after an up or cancel. Hover follows the
// picked element even while another one holds the capture.
template <class E>
VisualElement* RoutePointer(Panel& panel, detail::PanelEvents& ev, const PointerInput& in, PointerKind kind) {
    if (!ValidPointer(in.pointerId))
        return nullptr;
    auto& state = ev.pointers[in.pointerId];
    // The first event after an up or cancel has no delta. A finger lifted at (10, 10) and put down
    // at (200, 50) reports zero, not a jump of (190, 40).
    const Vector2 delta = state.seen ? in.position - state.last : Vector2{};
    state.last = in.position;
    state.seen = kind != PointerKind::Up && kind != PointerKind::Cancel;
    VisualElement* picked = panel.Pick(in.position);
    if (kind == PointerKind::Down || kind == PointerKind::Move)
        UpdateHover(panel, ev, in, picked);
    // Read after the hover events, so a capture taken in an enter handler already directs this
    // event.
    std::shared_ptr<VisualElement> target = Live(state.capture, &panel);
    if (!target && picked)
        target = picked->shared_from_this();
    if (target) {
        auto e = E::GetPooled();
        FillPointer(*e, in, delta);
        target->SendEvent(*e);
    }
    if (kind == PointerKind::Up || kind == PointerKind::Cancel) {
        // Comes after the event was sent, so an up handler still sees the element as the capturing
        // one; the capture-out follows it.
        panel.ReleasePointer(in.pointerId);
        // A lifted finger hovers nothing; the mouse stays where it is.
        if (in.pointerType == PointerType::Touch)
            UpdateHover(panel, ev, in, nullptr);
    }
    return target.get();
}

// Never null, as a panel always has its root.
VisualElement* FocusedOrRoot(Panel& panel) {
    VisualElement* focused = panel.focusController().focusedElement();
    return focused ? focused : panel.visualTree().get();
}
}  // namespace

VisualElement* Panel::SendPointerDown(const PointerInput& input) {
    return RoutePointer<PointerDownEvent>(*this, Events(), input, PointerKind::Down);
}
VisualElement* Panel::SendPointerMove(const PointerInput& input) {
    return RoutePointer<PointerMoveEvent>(*this, Events(), input, PointerKind::Move);
}
VisualElement* Panel::SendPointerUp(const PointerInput& input) {
    return RoutePointer<PointerUpEvent>(*this, Events(), input, PointerKind::Up);
}
VisualElement* Panel::SendPointerCancel(const PointerInput& input) {
    return RoutePointer<PointerCancelEvent>(*this, Events(), input, PointerKind::Cancel);
}

// The wheel goes to the element under the position whatever is captured or focused, and leaves the
// hover alone.
VisualElement* Panel::SendWheel(Vector2 position, Vector3 delta, EventModifiers modifiers) {
    VisualElement* picked = Pick(position);
    if (!picked)
        return nullptr;
    auto keep = picked->shared_from_this();
    auto e = WheelEvent::GetPooled();
    e->delta = delta;
    e->mousePosition = position;
    e->localMousePosition = picked->WorldToLocal(position);
    e->modifiers = modifiers;
    picked->SendEvent(*e);
    return picked;
}

VisualElement* Panel::SendKeyDown(KeyCode key, char32_t character, EventModifiers modifiers) {
    // The target is settled before sending: a handler that moves the focus does not redirect this
    // event, and the shared pointer keeps the element if the handler removes it.
    auto target = FocusedOrRoot(*this)->shared_from_this();
    auto e = KeyDownEvent::GetPooled();
    e->keyCode = key;
    e->character = character;
    e->modifiers = modifiers;
    target->SendEvent(*e);
    return target.get();
}

VisualElement* Panel::SendKeyUp(KeyCode key, char32_t character, EventModifiers modifiers) {
    auto target = FocusedOrRoot(*this)->shared_from_this();
    auto e = KeyUpEvent::GetPooled();
    e->keyCode = key;
    e->character = character;
    e->modifiers = modifiers;
    target->SendEvent(*e);
    return target.get();
}

VisualElement* Panel::SendTextInput(const std::string& text) {
    auto target = FocusedOrRoot(*this)->shared_from_this();
    auto e = TextInputEvent::GetPooled();
    e->text = text;
    target->SendEvent(*e);
    return target.get();
}

// A Tab press passes through here twice: the key-down is turned into a navigation event, and when
// that one's default action runs, the first branch moves the focus. An element can stop either
// step by preventing the default.
void Panel::ExecuteDefaultAction(UIEvent& e) {
    if (e.Is<PointerDownEvent>() || e.Is<NavigationMoveEvent>()) {
        focusController().SwitchFocusOnEvent(e);
        return;
    }
    const auto* key = e.As<KeyDownEvent>();
    if (!key)
        return;
    // Keys no element took become navigation, sent where the key went.
    VisualElement* to = e.target && e.target->panel() == this ? e.target : _root.get();
    // Falls back to the root when the key's handler took the target off the panel. The shared
    // pointer keeps the receiver while the navigation handlers run.
    auto keep = to->shared_from_this();
    using D = NavigationMoveEvent::Direction;
    auto move = [&](D direction, Vector2 vector) {
        auto nav = NavigationMoveEvent::GetPooled();
        nav->direction = direction;
        nav->move = vector;
        nav->modifiers = key->modifiers;
        keep->SendEvent(*nav);
    };
    switch (key->keyCode) {
        case KeyCode::Tab:
            move(key->shiftKey() ? D::Previous : D::Next, {});
            break;
        // Arrow vectors point up for positive y, the opposite of layout coordinates.
        // VisualElementFocusRing answers these directions with none, so arrows move the focus only
        // under another ring.
        case KeyCode::LeftArrow:
            move(D::Left, {-1, 0});
            break;
        case KeyCode::RightArrow:
            move(D::Right, {1, 0});
            break;
        case KeyCode::UpArrow:
            move(D::Up, {0, 1});
            break;
        case KeyCode::DownArrow:
            move(D::Down, {0, -1});
            break;
        case KeyCode::Return:
        case KeyCode::KeypadEnter: {
            auto nav = NavigationSubmitEvent::GetPooled();
            nav->modifiers = key->modifiers;
            keep->SendEvent(*nav);
            break;
        }
        case KeyCode::Escape: {
            auto nav = NavigationCancelEvent::GetPooled();
            nav->modifiers = key->modifiers;
            keep->SendEvent(*nav);
            break;
        }
        default:
            break;
    }
}

// Sends no leave or capture-out event. The capture and hover entries stay in place, and Live
// rejects them once the element is no longer on this panel.
void Panel::OnEventsDetached(VisualElement& e) {
    e.SetPseudoState(PseudoStates::Hover, false);
    if (_events)
        _events->focus.OnDetached(e);
}

// ---- element calls ----

Vector2 VisualElement::WorldToLocal(Vector2 panelPoint) const {
    // Recurses to the root first, then undoes one transform per level on the way back. With a
    // parent at x = 10 and this element at x = 5, a panel x of 40 becomes 30 and then 25.
    const Vector2 p = _parent ? _parent->WorldToLocal(panelPoint) : panelPoint;
    return ParentToLocal(*this, p);
}

Vector2 VisualElement::LocalToWorld(Vector2 localPoint) const {
    // Goes the other way, from this element outwards, applying each transform before the parent's.
    const Vector2 p = LocalToParent(*this, localPoint);
    return _parent ? _parent->LocalToWorld(p) : p;
}

bool VisualElement::ContainsPoint(Vector2 p) const {
    // Half-open: at width 100 the point 0 is inside and 100 is not, so two elements side by side
    // never both contain the shared edge. NaN is outside.
    return p.x >= 0 && p.y >= 0 && p.x < _layout.width && p.y < _layout.height;
}

void VisualElement::CapturePointer(int pointerId) {
    if (_panel)
        _panel->CapturePointer(pointerId, this);
}

void VisualElement::ReleasePointer(int pointerId) {
    // Only the holder may release, so an element cannot end another's capture by mistake.
    if (_panel && _panel->GetCapturingElement(pointerId) == this)
        _panel->ReleasePointer(pointerId);
}

bool VisualElement::HasPointerCapture(int pointerId) const {
    return _panel && _panel->GetCapturingElement(pointerId) == this;
}

// Does not look at tabIndex: an element with a negative one is skipped by Tab but can still take
// the focus from a press or a call to Focus.
bool VisualElement::canGrabFocus() const {
    if (!focusable || !_panel || !enabledInHierarchy() || _resolved.visibility != Visibility::Visible)
        return false;
    // Display has to be checked up to the root, as an ancestor with None hides this element while
    // its own resolved value is unchanged.
    for (const VisualElement* p = this; p; p = p->_parent)
        if (p->_resolved.display == DisplayStyle::None)
            return false;
    return true;
}

FocusController* VisualElement::focusController() const {
    return _panel ? &_panel->focusController() : nullptr;
}

void VisualElement::Focus() {
    if (_panel)
        _panel->focusController().SwitchFocus(this);
}

void VisualElement::Blur() {
    // Without the second test, blurring an element that lacks the focus would take it from the one
    // that has it.
    if (_panel && _panel->focusController().focusedElement() == this)
        _panel->focusController().SwitchFocus(nullptr);
}

void VisualElement::AddManipulator(std::shared_ptr<IManipulator> manipulator) {
    if (!manipulator)
        return;
    // Taken before the move below empties the shared pointer. Adding the same manipulator again
    // stores no second entry but still sets the target.
    auto* raw = manipulator.get();
    if (std::find(_manipulators.begin(), _manipulators.end(), manipulator) == _manipulators.end())
        _manipulators.push_back(std::move(manipulator));
    raw->SetTarget(this);
}

void VisualElement::RemoveManipulator(IManipulator* manipulator) {
    auto it = std::find_if(_manipulators.begin(), _manipulators.end(),
                           [&](const auto& m) { return m.get() == manipulator; });
    if (it == _manipulators.end())
        return;
    // Keeps the manipulator alive after its entry is erased, so it can unregister its callbacks.
    // If it has meanwhile been given to another element, its target is left as it is.
    auto keep = std::move(*it);
    _manipulators.erase(it);
    if (keep->target() == this)
        keep->SetTarget(nullptr);
}

// ---- focus ----

namespace {
// The first element of `root`'s subtree (itself excluded) that takes the
// focus for it, in tab order.
VisualElement* FirstDelegate(VisualElement& root) {
    // A ring rooted at the element reuses the tab-order rules, so a descendant with a negative
    // tabIndex is not chosen, nor one that delegates itself.
    VisualElementFocusRing ring(root);
    for (VisualElement* e : ring.TabOrder())
        if (e != &root)
            return e;
    return nullptr;
}
}  // namespace

FocusChangeDirection VisualElementFocusRing::GetFocusChangeDirection(VisualElement*, const UIEvent& e) {
    if (e.Is<PointerDownEvent>()) {
        // A press focuses the nearest element from the target upwards that can take the focus. If
        // there is none, the target is null, which clears the focus; that differs from `none`,
        // which leaves it.
        for (VisualElement* p = e.target; p; p = p->hierarchyParent())
            if (p->canGrabFocus())
                return FocusChangeDirection::To(p);
        return FocusChangeDirection::To(nullptr);
    }
    if (const auto* nav = e.As<NavigationMoveEvent>()) {
        if (nav->direction == NavigationMoveEvent::Direction::Next)
            return FocusChangeDirection::next();
        if (nav->direction == NavigationMoveEvent::Direction::Previous)
            return FocusChangeDirection::previous();
        return FocusChangeDirection::none();
    }
    return FocusChangeDirection::unspecified();
}

VisualElement* VisualElementFocusRing::GetNextFocusable(VisualElement* current,
                                                        FocusChangeDirection direction) {
    using K = FocusChangeDirection::Kind;
    switch (direction.kind) {
        case K::Unspecified:
        case K::None:
            return current;
        case K::Target:
            return direction.target;
        case K::Next:
        case K::Previous:
            break;
    }
    const auto order = TabOrder();
    if (order.empty())
        return current;
    const auto it = std::find(order.begin(), order.end(), current);
    const bool next = direction.kind == K::Next;
    // With nothing focused, or a focused element outside the tab order, Next starts at the first
    // and Previous at the last.
    if (it == order.end())
        return next ? order.front() : order.back();
    const size_t i = static_cast<size_t>(it - order.begin());
    // Wraps around. With three elements, Next from index 2 gives 3 % 3 = 0, and Previous from 0
    // gives (0 + 3 - 1) % 3 = 2; adding the size first keeps the unsigned value from underflowing.
    return next ? order[(i + 1) % order.size()] : order[(i + order.size() - 1) % order.size()];
}

// Lists the elements Tab can reach: first those with a positive tabIndex in ascending order, then
// those with zero, each group's ties in tree order.
std::vector<VisualElement*> VisualElementFocusRing::TabOrder() const {
    std::vector<VisualElement*> order;
    std::vector<VisualElement*> stack{&_root};
    while (!stack.empty()) {
        VisualElement* e = stack.back();
        stack.pop_back();
        // Drops the whole subtree, since the children have not been pushed yet.
        if (e->resolvedStyle().display == DisplayStyle::None)
            continue;
        // An element that delegates its focus is left out, but its descendants are still visited
        // and stand for it.
        if (e->tabIndex >= 0 && !e->delegatesFocus && e->canGrabFocus())
            order.push_back(e);
        const auto& children = e->HierarchyChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
    // Zero is sorted as INT_MAX to come last: indices 0, 2, 1, 0 in tree order become 1, 2, 0, 0.
    // The sort must be stable, or equal indices would lose their tree order.
    std::stable_sort(order.begin(), order.end(), [](const VisualElement* a, const VisualElement* b) {
        const int ka = a->tabIndex > 0 ? a->tabIndex : INT_MAX;
        const int kb = b->tabIndex > 0 ? b->tabIndex : INT_MAX;
        return ka < kb;
    });
    return order;
}

FocusController::FocusController(Panel& panel)
    : _panel(panel), _ring(std::make_unique<VisualElementFocusRing>(*panel.visualTree())) {}

FocusController::~FocusController() = default;

VisualElement* FocusController::focusedElement() const noexcept {
    // The raw pointer is used only while the weak one shows the element still exists, so a
    // destroyed element reads as no focus.
    return _focused.expired() ? nullptr : _focusedRaw;
}

// Passing null brings back the default ring, so _ring is never null when SwitchFocusOnEvent uses
// it.
void FocusController::SetFocusRing(std::unique_ptr<IFocusRing> ring) {
    _ring = ring ? std::move(ring) : std::make_unique<VisualElementFocusRing>(*_panel.visualTree());
}

// Null clears the focus; an element that cannot take it leaves the present focus alone. Focus-out
// and focus-in are sent while focusedElement still gives the old one, then the state changes, then
// blur and focus are sent with the new one in place.
void FocusController::SwitchFocus(VisualElement* element) {
    if (element) {
        if (element->panel() != &_panel || !element->canGrabFocus())
            return;
        if (element->delegatesFocus) {
            // From here on the delegate is the one being focused, so the events and the comparison
            // with the current element concern it, not the element asked for.
            element = FirstDelegate(*element);
            if (!element)
                return;
        }
    }
    VisualElement* current = focusedElement();
    if (current == element)
        return;
    // Both are held to the end, because any of the four events may lead a handler to remove either
    // of them.
    std::shared_ptr<VisualElement> oldKeep = current ? current->shared_from_this() : nullptr;
    std::shared_ptr<VisualElement> newKeep = element ? element->shared_from_this() : nullptr;
    if (oldKeep) {
        auto e = FocusOutEvent::GetPooled();
        e->relatedTarget = element;
        oldKeep->SendEvent(*e);
    }
    if (newKeep) {
        auto e = FocusInEvent::GetPooled();
        e->relatedTarget = current;
        newKeep->SendEvent(*e);
    }
    _focused = newKeep;
    _focusedRaw = element;
    if (oldKeep)
        oldKeep->SetPseudoState(PseudoStates::Focus, false);
    if (newKeep)
        newKeep->SetPseudoState(PseudoStates::Focus, true);
    if (oldKeep) {
        auto e = BlurEvent::GetPooled();
        e->relatedTarget = element;
        oldKeep->SendEvent(*e);
    }
    if (newKeep) {
        auto e = FocusEvent::GetPooled();
        e->relatedTarget = current;
        newKeep->SendEvent(*e);
    }
}

void FocusController::SwitchFocusOnEvent(const UIEvent& e) {
    VisualElement* current = focusedElement();
    const FocusChangeDirection direction = _ring->GetFocusChangeDirection(current, e);
    // These two kinds keep the focus. A target of null is a different answer and goes on to
    // SwitchFocus, which clears it.
    if (direction.kind == FocusChangeDirection::Kind::None ||
        direction.kind == FocusChangeDirection::Kind::Unspecified)
        return;
    VisualElement* next = _ring->GetNextFocusable(focusedElement(), direction);
    if (next != focusedElement())
        SwitchFocus(next);
}

// Drops the focus silently: neither focus-out nor blur is sent for an element that leaves the
// panel. The pointers are cleared before the pseudo-state changes, so code run by that change
// already finds nothing focused.
void FocusController::OnDetached(VisualElement& e) {
    if (focusedElement() != &e)
        return;
    _focused.reset();
    _focusedRaw = nullptr;
    e.SetPseudoState(PseudoStates::Focus, false);
}

}  // namespace ql::engine
