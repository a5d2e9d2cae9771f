/*
 * Turns queued mouse, touch, key and text input into events for UI panels, one batch per frame.
 * The press, move, release and typing calls only append to a queue; ProcessFrame later takes the
 * whole queue and delivers it in order. Each delivery first updates the state that the query
 * methods read, then builds the event from that state, so a panel's callback sees both agree.
 * Pointer events go to a panel chosen by capture or by position, key and text events to one chosen
 * by focus. The set of fingers that are down is the exception: it changes at queuing time, to
 * validate the next touch call.
 */
#include "engine/InputDevice.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/Time.h"
#include "engine/ui/FocusController.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VisualElement.h"

namespace ql::engine {

namespace {
bool IsShift(int key) {
    return key == static_cast<int>(KeyCode::LeftShift) || key == static_cast<int>(KeyCode::RightShift);
}
bool IsControl(int key) {
    return key == static_cast<int>(KeyCode::LeftControl) || key == static_cast<int>(KeyCode::RightControl);
}
bool IsAlt(int key) {
    return key == static_cast<int>(KeyCode::LeftAlt) || key == static_cast<int>(KeyCode::RightAlt);
}
bool IsCommand(int key) {
    return key == static_cast<int>(KeyCode::LeftCommand) || key == static_cast<int>(KeyCode::RightCommand);
}

Vector2 ToPanel(const Panel& panel, Vector2 screen) {
    // Panel coordinates are screen coordinates divided by the panel's scale: at scale 2, screen
    // point (200, 100) becomes (100, 50).
    return screen / panel.Scale();
}

// The panel a pointer at `screen` goes to (see the class comment).
Panel* PanelForPointer(int pointerId, Vector2 screen) {
    const auto& panels = Panel::AllPanels();
    // Capture is checked across all panels before any hit test, so a drag stays with the capturing
    // panel even when the pointer is over another one. Both searches run from the back of the
    // list, so the later panel wins.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->GetCapturingElement(pointerId))
            return *it;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        VisualElement* hit = (*it)->Pick(ToPanel(**it, screen));
        // A hit on the root element alone counts as a miss, which lets input pass through the
        // empty area of one panel to an earlier one. If nothing is hit anywhere, the last panel
        // receives the event.
        if (hit && hit != (*it)->visualTree().get())
            return *it;
    }
    return panels.empty() ? nullptr : panels.back();
}

Panel* PanelForKeys() {
    const auto& panels = Panel::AllPanels();
    // The last panel in the list with a focused element gets the keys; with no focus anywhere, the
    // last panel does.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->focusController().focusedElement())
            return *it;
    return panels.empty() ? nullptr : panels.back();
}
}  // namespace

InputDevice& InputDevice::Current() {
    static InputDevice device;
    return device;
}

void InputDevice::MoveMouse(Vector2 position) {
    _queue.push_back({Kind::MouseMove, position});
}

void InputDevice::PressMouse(MouseButton button) {
    _queue.push_back({Kind::MouseDown, {}, static_cast<int>(button)});
}

void InputDevice::ReleaseMouse(MouseButton button) {
    _queue.push_back({Kind::MouseUp, {}, static_cast<int>(button)});
}

void InputDevice::ScrollWheel(Vector2 delta) {
    _queue.push_back({Kind::Wheel, delta});
}

void InputDevice::CheckFinger(int fingerId, bool mustBeDown) const {
    // The range check comes first because the id is used as a shift count below.
    if (fingerId < 0 || fingerId >= PointerId::touchPointerCount)
        throw base::ArgumentOutOfRangeException(base::Parameter{"fingerId"});
    // _fingersDown follows the calls, not the deliveries, so BeginTouch and EndTouch for one
    // finger are both valid before a single frame has run. Finger 2 uses bit value 4.
    const bool down = (_fingersDown & (1u << fingerId)) != 0;
    if (down != mustBeDown)
        throw base::InvalidOperationException(mustBeDown ? "The finger is not down."
                                                         : "The finger is already down.");
}

void InputDevice::BeginTouch(int fingerId, Vector2 position) {
    CheckFinger(fingerId, false);
    _fingersDown |= 1u << fingerId;
    _queue.push_back({Kind::TouchBegin, position, fingerId});
}

void InputDevice::MoveTouch(int fingerId, Vector2 position) {
    CheckFinger(fingerId, true);
    _queue.push_back({Kind::TouchMove, position, fingerId});
}

void InputDevice::EndTouch(int fingerId) {
    CheckFinger(fingerId, true);
    _fingersDown &= ~(1u << fingerId);
    _queue.push_back({Kind::TouchEnd, {}, fingerId});
}

void InputDevice::CancelTouch(int fingerId) {
    CheckFinger(fingerId, true);
    _fingersDown &= ~(1u << fingerId);
    _queue.push_back({Kind::TouchCancel, {}, fingerId});
}

void InputDevice::PressKey(KeyCode key, char32_t character) {
    _queue.push_back({Kind::KeyDown, {}, static_cast<int>(key), character});
}

void InputDevice::ReleaseKey(KeyCode key) {
    _queue.push_back({Kind::KeyUp, {}, static_cast<int>(key)});
}

void InputDevice::TypeText(std::string text) {
    _queue.push_back({Kind::Text, {}, 0, 0, std::move(text)});
}

bool InputDevice::GetMouseButton(MouseButton button) const noexcept {
    // Reports delivered state: a press still waiting in the queue does not show here until
    // ProcessFrame reaches it.
    return (_buttons & (1 << static_cast<int>(button))) != 0;
}

bool InputDevice::GetKey(KeyCode key) const noexcept {
    return std::find(_keys.begin(), _keys.end(), static_cast<int>(key)) != _keys.end();
}

EventModifiers InputDevice::modifiers() const noexcept {
    EventModifiers m = EventModifiers::None;
    // Modifiers are derived from the held keys rather than stored, so with both shift keys down,
    // releasing one leaves Shift set.
    for (int k : _keys) {
        if (IsShift(k))
            m = m | EventModifiers::Shift;
        if (IsControl(k))
            m = m | EventModifiers::Control;
        if (IsAlt(k))
            m = m | EventModifiers::Alt;
        if (IsCommand(k))
            m = m | EventModifiers::Command;
    }
    return m;
}

const InputTouch& InputDevice::GetTouch(int index) const {
    // The index is a place in the current touch list, not a finger id; entries shift when ended
    // touches are dropped.
    if (index < 0 || index >= touchCount())
        throw base::ArgumentOutOfRangeException(base::Parameter{"index"});
    return _touches[static_cast<size_t>(index)];
}

// The pointer refers into _touches, so it is good only until an entry is added or removed.
InputTouch* InputDevice::FindTouch(int fingerId) {
    for (auto& t : _touches)
        if (t.fingerId == fingerId)
            return &t;
    return nullptr;
}

void InputDevice::Reset() {
    // Queued input is dropped undelivered, and panels are sent no release or cancel for buttons,
    // keys or fingers that were down.
    _queue.clear();
    _buttons = 0;
    _keys.clear();
    _touches.clear();
    _fingersDown = 0;
    _mouse = {};
}

void InputDevice::ProcessFrame() {
    // Fingers that went away last frame are gone; the others rest until
    // this frame's input says otherwise.
    std::erase_if(_touches, [](const InputTouch& t) {
        // Removal waits until the next frame begins, so code running later in the frame of the
        // release can still read the final phase.
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Input queued by a callback waits for the next frame.
    _processing.clear();
    // Swapping leaves _queue free to grow during delivery without invalidating the loop over
    // _processing, and lets the two buffers reuse their storage.
    std::swap(_processing, _queue);
    for (const Item& item : _processing)
        Deliver(item);
    _processing.clear();
}

void InputDevice::DeliverPointer(Kind kind, const PointerInput& screenInput) {
    // The panel is chosen in screen coordinates because each panel may have its own scale; the
    // position is converted once the panel is known. Without panels the event ends here, though
    // the device state has already changed.
    Panel* panel = PanelForPointer(screenInput.pointerId, screenInput.position);
    if (!panel)
        return;
    PointerInput input = screenInput;
    input.position = ToPanel(*panel, screenInput.position);
    switch (kind) {
        case Kind::MouseDown:
        case Kind::TouchBegin:
            panel->SendPointerDown(input);
            break;
        case Kind::MouseUp:
        case Kind::TouchEnd:
            panel->SendPointerUp(input);
            break;
        case Kind::TouchCancel:
            panel->SendPointerCancel(input);
            break;
        default:
            panel->SendPointerMove(input);
            break;
    }
}

void InputDevice::Deliver(const Item& item) {
    // Touches are stamped with the time of delivery, not the time they were queued.
    const double now = Time::UnscaledTimeAsDouble();
    switch (item.kind) {
        case Kind::MouseMove:
        case Kind::MouseDown:
        case Kind::MouseUp: {
            // State changes before the event is built, so a press includes its own button and a
            // release does not. Button value 1 pressed alone gives mask 2 and pressure 0.5;
            // releasing it gives 0 for both. Press and release items carry no position, so the
            // event uses the last delivered mouse position.
            if (item.kind == Kind::MouseMove)
                _mouse = item.position;
            else if (item.kind == Kind::MouseDown)
                _buttons |= 1 << item.id;
            else
                _buttons &= ~(1 << item.id);
            PointerInput in;
            in.pointerId = PointerId::mousePointerId;
            in.pointerType = PointerType::Mouse;
            in.position = _mouse;
            in.button = item.kind == Kind::MouseMove ? -1 : item.id;
            in.pressedButtons = _buttons;
            in.pressure = _buttons ? 0.5f : 0;
            in.modifiers = modifiers();
            DeliverPointer(item.kind, in);
            break;
        }
        case Kind::Wheel: {
            Panel* panel = PanelForPointer(PointerId::mousePointerId, _mouse);
            if (panel)
                panel->SendWheel(ToPanel(*panel, _mouse), {item.position.x, item.position.y, 0}, modifiers());
            break;
        }
        case Kind::TouchBegin:
        case Kind::TouchMove:
        case Kind::TouchEnd:
        case Kind::TouchCancel: {
            InputTouch* t = FindTouch(item.id);
            // A finger that ends and begins again within one batch still has its record, which is
            // reset and reused so that each finger is listed once.
            if (item.kind == Kind::TouchBegin) {
                if (t)  // ended last frame and down again
                    *t = InputTouch{};
                else
                    t = &_touches.emplace_back();
                t->fingerId = item.id;
                t->phase = TouchPhase::Began;
                t->position = item.position;
            } else if (t) {
                if (item.kind == Kind::TouchMove) {
                    // Moves within a frame add up: from x = 10 to 14 and then 20, the delta is 4 +
                    // 6 = 10.
                    t->deltaPosition = t->deltaPosition + (item.position - t->position);
                    t->position = item.position;
                    // A touch that begins and moves in the same frame keeps Began, so code polling
                    // once per frame does not miss the start.
                    if (t->phase != TouchPhase::Began)
                        t->phase = TouchPhase::Moved;
                } else {
                    t->phase = item.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
                }
            }
            // An item for a finger without a record is dropped, as when Reset runs from a callback
            // partway through the batch.
            if (!t)
                break;
            t->time = now;
            PointerInput in;
            // The offset keeps finger ids apart from the mouse's pointer id. Finger 0 is the
            // primary pointer.
            in.pointerId = PointerId::touchPointerIdBase + item.id;
            in.pointerType = PointerType::Touch;
            in.isPrimary = item.id == 0;
            in.position = t->position;
            const bool held = item.kind == Kind::TouchBegin || item.kind == Kind::TouchMove;
            // Moves report -1, meaning no button changed; begin, end and cancel report button 0.
            in.button = held && item.kind == Kind::TouchMove ? -1 : 0;
            in.pressedButtons = held ? 1 : 0;
            in.pressure = held ? 1 : 0;
            in.modifiers = modifiers();
            DeliverPointer(item.kind, in);
            break;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            const auto key = static_cast<KeyCode>(item.id);
            if (item.kind == Kind::KeyDown) {
                // A repeated key down is not listed twice but is still sent to the panel, so key
                // repeat gets through. As the list changes first, pressing a shift key already
                // carries Shift, and releasing the only one held no longer does.
                if (!GetKey(key))
                    _keys.push_back(item.id);
            } else {
                std::erase(_keys, item.id);
            }
            Panel* panel = PanelForKeys();
            if (!panel)
                break;
            if (item.kind == Kind::KeyDown)
                panel->SendKeyDown(key, item.character, modifiers());
            else
                panel->SendKeyUp(key, item.character, modifiers());
            break;
        }
        case Kind::Text:
            // Text leaves the held keys untouched and carries no modifiers; with no panel it is
            // discarded.
            if (Panel* panel = PanelForKeys())
                panel->SendTextInput(item.text);
            break;
    }
}

}  // namespace ql::engine
