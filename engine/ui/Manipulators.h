#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/InputEvents.h"
#include "engine/ui/Scheduler.h"

namespace ql::engine {

class VisualElement;

// Behaviour attached to one element: it registers its callbacks when it gets
// a target and removes them when it loses it.
class IManipulator {
public:
    virtual ~IManipulator() = default;
    virtual VisualElement* target() const noexcept = 0;
    virtual void SetTarget(VisualElement* target) = 0;
};

// The base of manipulators: setting the target unregisters from the old
// one and registers on the new one.
class Manipulator : public IManipulator {
public:
    VisualElement* target() const noexcept override { return _target; }
    void SetTarget(VisualElement* target) override;

protected:
    virtual void RegisterCallbacksOnTarget() = 0;
    virtual void UnregisterCallbacksFromTarget() = 0;

private:
    VisualElement* _target = nullptr;
};

// Which pointer presses start a manipulation: a button, the modifiers that
// must be held (others may be too).
struct ManipulatorActivationFilter {
    MouseButton button = MouseButton::LeftMouse;
    EventModifiers modifiers = EventModifiers::None;

    template <class E>
    bool Matches(const PointerEventBase<E>& e) const noexcept {
        return e.button == static_cast<int>(button) && HasAll(e.modifiers, modifiers);
    }
};

// A manipulator driven by pointer presses; with no activators any press
// starts it.
class PointerManipulator : public Manipulator {
public:
    std::vector<ManipulatorActivationFilter> activators;

protected:
    template <class E>
    bool CanStartManipulation(const PointerEventBase<E>& e) {
        for (const auto& a : activators)
            if (a.Matches(e)) {
                _currentActivator = a;
                return true;
            }
        return activators.empty();
    }
    // The release belongs to the press that started it.
    template <class E>
    bool CanStopManipulation(const PointerEventBase<E>& e) const noexcept {
        return activators.empty() || e.button == static_cast<int>(_currentActivator.button);
    }

private:
    ManipulatorActivationFilter _currentActivator;
};

// Turns presses into clicks: a press on the target takes the pointer
// (capture) and shows the active pseudo-state while the pointer is over the
// target; releasing it over the target clicks. With a delay, holding the
// press clicks once at the press, then after `delayMs` and every
// `intervalMs` while the pointer stays over the target, and the release
// adds no click. The left button (or a touch) activates by default.
class Clickable : public PointerManipulator {
public:
    explicit Clickable(std::function<void()> handler, int64_t delayMs = 0, int64_t intervalMs = 0);
    // Called with the event that clicked (a pointer up, or the press and
    // null for the repeated clicks of a held press).
    explicit Clickable(std::function<void(UIEvent*)> handler);

    // Called at each click, after the handler given at construction.
    std::vector<std::function<void()>> clicked;

    bool active() const noexcept { return _active; }
    Vector2 lastPointerPosition() const noexcept { return _lastPosition; }
    // Runs the click handlers, as a click would.
    void SimulateClick(UIEvent* e = nullptr);

protected:
    void RegisterCallbacksOnTarget() override;
    void UnregisterCallbacksFromTarget() override;

private:
    void OnPointerDown(PointerDownEvent& e);
    void OnPointerMove(PointerMoveEvent& e);
    void OnPointerUp(PointerUpEvent& e);
    void OnPointerCancel(PointerCancelEvent& e);
    void OnCaptureOut(PointerCaptureOutEvent& e);
    void OnDetach();
    void OnRepeat();
    void EndPress(bool releaseCapture);
    bool Repeats() const noexcept { return _delayMs > 0 || _intervalMs > 0; }

    std::function<void()> _handler;
    std::function<void(UIEvent*)> _handlerWithEvent;
    int64_t _delayMs = 0;
    int64_t _intervalMs = 0;
    bool _active = false;
    int _pointerId = PointerId::invalidPointerId;
    Vector2 _lastPosition;
    IVisualElementScheduledItem _repeater;
    int _ids[6] = {};
};

}  // namespace ql::engine
