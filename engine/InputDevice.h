#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/ui/InputEvents.h"

namespace ql::engine {

class Panel;

enum class TouchPhase : uint8_t { None = 0, Began = 1, Moved = 2, Ended = 3, Canceled = 4, Stationary = 5 };

// One finger as the device reports it for the current frame: Began in the
// frame it went down (even if it also moved), Moved or Stationary while
// held, Ended or Canceled in the frame it went away (gone the frame after).
struct InputTouch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::None;
    Vector2 position;       // screen pixels, origin top-left
    Vector2 deltaPosition;  // since the previous frame
    double time = 0;        // unscaled seconds of the frame of its last change
};

// The input source of the engine: a device that tests and scripts drive.
// Calls queue input; the engine delivers the queue first thing in every
// frame (ProcessFrame), in order, into the UI panels, and the state read
// back (positions, buttons, touches, keys) is that of the frame.
//
// Positions are screen pixels, origin top-left, y down; a panel sees them
// divided by its scale. A pointer goes to the panel that captures it, else
// to the topmost panel with an element (other than its root) under it, else
// to the topmost panel. Keys and text go to the topmost panel with a focused
// element, else to the topmost panel. Fingers 0 to 19 are pointer ids
// PointerId::touchPointerIdBase + finger; finger 0 is the primary one.
// Held shift, control, alt and command keys are the events' modifiers.
// Main thread only.
class InputDevice {
public:
    static InputDevice& Current();

    void MoveMouse(Vector2 position);
    void PressMouse(MouseButton button = MouseButton::LeftMouse);
    void ReleaseMouse(MouseButton button = MouseButton::LeftMouse);
    // Wheel steps; y > 0 scrolls down.
    void ScrollWheel(Vector2 delta);

    // Throws ArgumentOutOfRangeException for a finger outside 0 to 19, and
    // InvalidOperationException for a finger already down (begin) or not
    // down (move, end, cancel).
    void BeginTouch(int fingerId, Vector2 position);
    void MoveTouch(int fingerId, Vector2 position);
    void EndTouch(int fingerId);
    void CancelTouch(int fingerId);

    // `character` is the text the key types (0 for none).
    void PressKey(KeyCode key, char32_t character = 0);
    void ReleaseKey(KeyCode key);
    // Text typed, UTF-8.
    void TypeText(std::string text);

    // State as of the last processed frame.
    Vector2 mousePosition() const noexcept { return _mouse; }
    bool GetMouseButton(MouseButton button) const noexcept;
    bool GetKey(KeyCode key) const noexcept;
    EventModifiers modifiers() const noexcept;
    int touchCount() const noexcept { return static_cast<int>(_touches.size()); }
    const InputTouch& GetTouch(int index) const;
    const std::vector<InputTouch>& touches() const noexcept { return _touches; }

    // Delivers the queued input; the engine's frame runs it.
    void ProcessFrame();
    // Forgets the queue and every pressed button, key and finger.
    void Reset();

private:
    enum class Kind : uint8_t {
        MouseMove,
        MouseDown,
        MouseUp,
        Wheel,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        KeyDown,
        KeyUp,
        Text
    };
    struct Item {
        Kind kind;
        Vector2 position;
        int id = 0;  // button, finger or key
        char32_t character = 0;
        std::string text;
    };
    InputTouch* FindTouch(int fingerId);
    void CheckFinger(int fingerId, bool mustBeDown) const;
    void Deliver(const Item& item);
    void DeliverPointer(Kind kind, const PointerInput& input);

    std::vector<Item> _queue;
    std::vector<Item> _processing;
    Vector2 _mouse;
    int _buttons = 0;
    std::vector<int> _keys;
    std::vector<InputTouch> _touches;
    uint32_t _fingersDown = 0;  // as queued
};

}  // namespace ql::engine
