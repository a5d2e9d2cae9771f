#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/UIEvents.h"

namespace ql::engine {

// The pointer numbering of the UI: the mouse, then one id per finger.
struct PointerId {
    static constexpr int mousePointerId = 0;
    static constexpr int touchPointerIdBase = 1;
    static constexpr int touchPointerCount = 20;
    static constexpr int maxPointers = touchPointerIdBase + touchPointerCount;
    static constexpr int invalidPointerId = -1;
};

enum class PointerType : uint8_t { Mouse = 0, Touch = 1 };

// Buttons of a pointer event: `button` is the one that changed (-1 for
// none); `pressedButtons` has bit 1 << b set for each button b held. A touch
// is the left button.
enum class MouseButton : int { LeftMouse = 0, RightMouse = 1, MiddleMouse = 2 };

enum class EventModifiers : uint8_t { None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8 };
constexpr EventModifiers operator|(EventModifiers a, EventModifiers b) {
    return static_cast<EventModifiers>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr EventModifiers operator&(EventModifiers a, EventModifiers b) {
    return static_cast<EventModifiers>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr bool HasAll(EventModifiers set, EventModifiers wanted) {
    return (set & wanted) == wanted;
}

// Keys the UI reacts to; letters and digits by their ASCII codes.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    KeypadEnter = 271,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    LeftShift = 304,
    RightShift = 303,
    LeftControl = 306,
    RightControl = 305,
    LeftAlt = 308,
    RightAlt = 307,
    LeftCommand = 310,
    RightCommand = 309,
};

// One pointer report of an input device to a panel (Panel::SendPointer...).
struct PointerInput {
    int pointerId = PointerId::mousePointerId;
    PointerType pointerType = PointerType::Mouse;
    bool isPrimary = true;
    Vector2 position;  // panel units
    int button = -1;
    int pressedButtons = 0;
    float pressure = 0;
    EventModifiers modifiers = EventModifiers::None;
};

namespace detail {
Vector2 WorldToLocal(const VisualElement* element, Vector2 point);
}

// What every pointer event carries. Positions are in panel units (screen
// pixels over the panel's scale), origin top-left, y down; localPosition is
// the position in the current target's own space (its border box, its
// transforms undone) and follows the event along its way.
template <class T>
struct PointerEventBase : EventBase<T> {
    static constexpr EventPropagation kPropagation = kInputPropagation;

    PointerEventBase(VisualElement* target_ = nullptr) noexcept : EventBase<T>(target_) {
        this->_onCurrentTarget = [](UIEvent& e) {
            auto& p = static_cast<T&>(e);
            if (p._localFor == e.currentTarget() && p._localOf == p.position)
                return;
            p._localFor = e.currentTarget();
            p._localOf = p.position;
            p.localPosition = detail::WorldToLocal(e.currentTarget(), p.position);
        };
    }

    int pointerId = PointerId::mousePointerId;
    PointerType pointerType = PointerType::Mouse;
    bool isPrimary = true;
    int button = -1;
    int pressedButtons = 0;
    Vector2 position;
    Vector2 localPosition;
    // Movement since the pointer's previous event.
    Vector2 deltaPosition;
    float pressure = 0;
    EventModifiers modifiers = EventModifiers::None;

    bool shiftKey() const noexcept { return HasAll(modifiers, EventModifiers::Shift); }
    bool ctrlKey() const noexcept { return HasAll(modifiers, EventModifiers::Control); }
    bool altKey() const noexcept { return HasAll(modifiers, EventModifiers::Alt); }
    bool commandKey() const noexcept { return HasAll(modifiers, EventModifiers::Command); }

private:
    // The element and position localPosition was worked out for.
    const VisualElement* _localFor = nullptr;
    Vector2 _localOf;
};

struct PointerDownEvent : PointerEventBase<PointerDownEvent> {};
struct PointerMoveEvent : PointerEventBase<PointerMoveEvent> {};
struct PointerUpEvent : PointerEventBase<PointerUpEvent> {};
// The pointer went away without an up (a touch the system took back).
struct PointerCancelEvent : PointerEventBase<PointerCancelEvent> {};
// The pointer came over the element or one of its descendants, or left
// them; sent to each element entered or left, outermost entered first and
// innermost left first, and neither bubbles.
struct PointerEnterEvent : PointerEventBase<PointerEnterEvent> {
    static constexpr EventPropagation kPropagation = EventPropagation::TricklesDown;
};
struct PointerLeaveEvent : PointerEventBase<PointerLeaveEvent> {
    static constexpr EventPropagation kPropagation = EventPropagation::TricklesDown;
};

// The element started, or stopped, receiving every event of one pointer.
// relatedTarget is the element that held the capture before (capture) or
// takes it next (capture-out), if any.
struct PointerCaptureEvent : EventBase<PointerCaptureEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    int pointerId = PointerId::invalidPointerId;
    VisualElement* relatedTarget = nullptr;
};
struct PointerCaptureOutEvent : EventBase<PointerCaptureOutEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    int pointerId = PointerId::invalidPointerId;
    VisualElement* relatedTarget = nullptr;
};

// A scroll-wheel step under the mouse pointer; delta.y > 0 scrolls down.
struct WheelEvent : EventBase<WheelEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    Vector3 delta;
    Vector2 mousePosition;
    Vector2 localMousePosition;
    EventModifiers modifiers = EventModifiers::None;
};

// A key went down or up, sent to the focused element (the panel's root
// without one). `character` is the text the key types, 0 for none.
struct KeyDownEvent : EventBase<KeyDownEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    KeyCode keyCode = KeyCode::None;
    char32_t character = 0;
    EventModifiers modifiers = EventModifiers::None;
    bool shiftKey() const noexcept { return HasAll(modifiers, EventModifiers::Shift); }
    bool ctrlKey() const noexcept { return HasAll(modifiers, EventModifiers::Control); }
};
struct KeyUpEvent : EventBase<KeyUpEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    KeyCode keyCode = KeyCode::None;
    char32_t character = 0;
    EventModifiers modifiers = EventModifiers::None;
};

// Text typed (or composed) by the user, UTF-8, sent to the focused element.
struct TextInputEvent : EventBase<TextInputEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    std::string text;
};

// Navigation made of keys when no element took the key down (its default
// not prevented): arrows and Tab move, Return and Enter submit, Escape
// cancels. Sent to the focused element, or the panel's root.
struct NavigationMoveEvent : EventBase<NavigationMoveEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    enum class Direction : uint8_t {
        None = 0,
        Left = 1,
        Up = 2,
        Right = 3,
        Down = 4,
        Next = 5,
        Previous = 6
    };
    Direction direction = Direction::None;
    // The movement as a vector: x right, y up (left and right, up and down).
    Vector2 move;
    EventModifiers modifiers = EventModifiers::None;
};
struct NavigationSubmitEvent : EventBase<NavigationSubmitEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    EventModifiers modifiers = EventModifiers::None;
};
struct NavigationCancelEvent : EventBase<NavigationCancelEvent> {
    static constexpr EventPropagation kPropagation = kInputPropagation;
    EventModifiers modifiers = EventModifiers::None;
};

// Focus moving from one element to another. Out and in bubble and go first
// (the old focus still in place), then blur and focus reach only their
// targets. relatedTarget is the other side of the change (null for none).
struct FocusOutEvent : EventBase<FocusOutEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    VisualElement* relatedTarget = nullptr;
};
struct FocusInEvent : EventBase<FocusInEvent> {
    static constexpr EventPropagation kPropagation = kBubblingPropagation;
    VisualElement* relatedTarget = nullptr;
};
struct BlurEvent : EventBase<BlurEvent> {
    static constexpr EventPropagation kPropagation = EventPropagation::TricklesDown;
    VisualElement* relatedTarget = nullptr;
};
struct FocusEvent : EventBase<FocusEvent> {
    static constexpr EventPropagation kPropagation = EventPropagation::TricklesDown;
    VisualElement* relatedTarget = nullptr;
};

}  // namespace ql::engine
