/*
 * Turns pointer events on a target element into clicks. A press captures the pointer and marks the
 * target active, moves update that mark, and a release inside the target clicks. In repeat mode
 * the clicks come at the press and from a scheduled item instead of at the release. Release,
 * cancel, lost capture, detaching and a change of target all finish through EndPress, which resets
 * the shared press state.
 */
#include "engine/ui/Manipulators.h"

#include "engine/ui/VisualElement.h"

namespace ql::engine {

void Manipulator::SetTarget(VisualElement* target) {
    if (target == _target)
        return;
    // The old target must still be set here, since unregistering reaches it through target().
    if (_target)
        UnregisterCallbacksFromTarget();
    _target = target;
    if (_target)
        RegisterCallbacksOnTarget();
}

Clickable::Clickable(std::function<void()> handler, int64_t delayMs, int64_t intervalMs)
    : _handler(std::move(handler)), _delayMs(delayMs), _intervalMs(intervalMs) {
    activators.push_back({MouseButton::LeftMouse});
}

Clickable::Clickable(std::function<void(UIEvent*)> handler) : _handlerWithEvent(std::move(handler)) {
    activators.push_back({MouseButton::LeftMouse});
}

void Clickable::SimulateClick(UIEvent* e) {
    if (_handler)
        _handler();
    if (_handlerWithEvent)
        _handlerWithEvent(e);
    // By index: a handler may add another.
    for (size_t i = 0; i < clicked.size(); ++i) {
        // Copied because a handler that adds to clicked may reallocate the list and move the
        // function while it runs. The size is read on each pass, so the added handler runs in this
        // same click.
        auto handler = clicked[i];
        handler();
    }
}

void Clickable::RegisterCallbacksOnTarget() {
    VisualElement& t = *target();
    _ids[0] = t.RegisterCallback<PointerDownEvent>([this](PointerDownEvent& e) { OnPointerDown(e); });
    _ids[1] = t.RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& e) { OnPointerMove(e); });
    _ids[2] = t.RegisterCallback<PointerUpEvent>([this](PointerUpEvent& e) { OnPointerUp(e); });
    _ids[3] = t.RegisterCallback<PointerCancelEvent>([this](PointerCancelEvent& e) { OnPointerCancel(e); });
    _ids[4] =
        t.RegisterCallback<PointerCaptureOutEvent>([this](PointerCaptureOutEvent& e) { OnCaptureOut(e); });
    _ids[5] = t.RegisterCallback<DetachFromPanelEvent>([this](const DetachFromPanelEvent&) { OnDetach(); });
}

void Clickable::UnregisterCallbacksFromTarget() {
    VisualElement& t = *target();
    t.UnregisterCallback<PointerDownEvent>(_ids[0]);
    t.UnregisterCallback<PointerMoveEvent>(_ids[1]);
    t.UnregisterCallback<PointerUpEvent>(_ids[2]);
    t.UnregisterCallback<PointerCancelEvent>(_ids[3]);
    t.UnregisterCallback<PointerCaptureOutEvent>(_ids[4]);
    t.UnregisterCallback<DetachFromPanelEvent>(_ids[5]);
    // Done after unregistering, so nothing the release sends can reach these callbacks.
    if (_active)
        EndPress(true);
}

void Clickable::OnPointerDown(PointerDownEvent& e) {
    // A second pointer is ignored while one press is under way.
    if (_active || !CanStartManipulation(e))
        return;
    VisualElement& t = *target();
    _active = true;
    _pointerId = e.pointerId;
    _lastPosition = e.localPosition;
    t.CapturePointer(e.pointerId);
    t.SetPseudoState(PseudoStates::Active, true);
    if (Repeats()) {
        if (t.ContainsPoint(_lastPosition))
            SimulateClick(&e);
        // One scheduled item per target, resumed at each press.
        if (_repeater.element() == &t)
            _repeater.ExecuteLater(_delayMs);
        else
            _repeater = t.schedule().Execute([this] { OnRepeat(); }).StartingIn(_delayMs).Every(_intervalMs);
    }
    e.StopImmediatePropagation();
}

void Clickable::OnPointerMove(PointerMoveEvent& e) {
    if (!_active || e.pointerId != _pointerId)
        return;
    _lastPosition = e.localPosition;
    // Dragging off the target drops the pressed look and coming back restores it; the press itself
    // goes on.
    target()->SetPseudoState(PseudoStates::Active, target()->ContainsPoint(_lastPosition));
    e.StopPropagation();
}

void Clickable::OnPointerUp(PointerUpEvent& e) {
    if (!_active || e.pointerId != _pointerId || !CanStopManipulation(e))
        return;
    _lastPosition = e.localPosition;
    const bool inside = target()->ContainsPoint(_lastPosition);
    // The press is finished before the handlers run, so they see the target released and may start
    // anew. The position was tested beforehand.
    EndPress(true);
    if (!Repeats() && inside)
        SimulateClick(&e);
    e.StopPropagation();
}

void Clickable::OnPointerCancel(PointerCancelEvent& e) {
    if (!_active || e.pointerId != _pointerId)
        return;
    EndPress(true);
    e.StopPropagation();
}

void Clickable::OnCaptureOut(PointerCaptureOutEvent& e) {
    // Another element took the pointer: the press is over without a click.
    if (_active && e.pointerId == _pointerId && e.target == target())
        EndPress(false);
}

void Clickable::OnDetach() {
    // Off the panel the pointer is gone with it, and no release will come.
    if (_active)
        EndPress(false);
}

void Clickable::OnRepeat() {
    if (!_active || !target())
        return;
    // No event comes with a repeat, so the last known pointer position decides. Outside the target
    // the repeats continue silently until the pointer returns.
    const bool inside = target()->ContainsPoint(_lastPosition);
    target()->SetPseudoState(PseudoStates::Active, inside);
    if (inside)
        SimulateClick(nullptr);
}

// The state is cleared before the capture is released, so a capture-out caused by the release
// finds no active press and does not end it twice. Callers pass false when the capture is already
// gone.
void Clickable::EndPress(bool releaseCapture) {
    _active = false;
    if (_repeater.isActive())
        _repeater.Pause();
    VisualElement* t = target();
    const int pointer = _pointerId;
    _pointerId = PointerId::invalidPointerId;
    if (!t)
        return;
    t->SetPseudoState(PseudoStates::Active, false);
    if (releaseCapture)
        t->ReleasePointer(pointer);
}

}  // namespace ql::engine
