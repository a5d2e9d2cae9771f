// How the stock controls answer input: pointer presses and drags, keys,
// typed text and navigation, through the event callbacks of each control.
#include <algorithm>

#include "engine/ui/DropdownField.h"
#include "engine/ui/FocusController.h"
#include "engine/ui/InputEvents.h"
#include "engine/ui/Manipulators.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Toggle.h"

namespace ql::engine {

namespace {

bool IsLeftPress(int button) {
    return button == static_cast<int>(MouseButton::LeftMouse);
}

}  // namespace

// ---- button ----

Button::Button(std::string name) : TextElement(std::move(name)) {
    // Clicks and navigation submit both end in Press. The submit event is stopped so that no
    // ancestor acts on it as well.
    focusable = true;
    AddManipulator(std::make_shared<Clickable>([this] { Press(); }));
    RegisterCallback<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        Press();
        e.StopPropagation();
    });
}

// ---- text field ----

void TextField::OnFocusIn() {
    if (_focused)
        return;  // from the field to its input, or back
    _focused = true;
    // A press places the caret itself (and may select all on release).
    if (selectAllOnFocus && !_pressing)
        SelectAll();
    Show();
}

void TextField::OnFocusOut() {
    _focused = false;
    _dragging = false;
    _select = _cursor;  // no selection is left behind
    // With isDelayed set, leaving the field is a moment when the typed text becomes the value;
    // Return in a single line field is another.
    if (isDelayed)
        Commit();
    Show();
}

void TextField::RegisterInput() {
    focusable = true;
    delegatesFocus = true;
    RegisterCallback<FocusInEvent>([this](FocusInEvent&) { OnFocusIn(); });
    RegisterCallback<FocusOutEvent>([this](FocusOutEvent& e) {
        // Moving within the field keeps it focused.
        if (e.relatedTarget && (e.relatedTarget == this || Contains(e.relatedTarget)))
            return;
        // Reached when the focus goes outside the field or to no element at all.
        OnFocusOut();
    });
    RegisterCallback<PointerDownEvent>([this](PointerDownEvent& e) {
        if (!IsLeftPress(e.button))
            return;
        // Both flags are set before Focus(), which leads to OnFocusIn: that reads _pressing to
        // skip its select-all, and sets _focused, after which it could no longer be told whether
        // this press brought the focus.
        _pressing = true;
        _focusedByPress = !_focused;
        _dragged = false;
        if (!_focused)
            Focus();
        // IndexAtPoint gets a point measured from the corner of the content: a local x of 30 with
        // content starting at 4 becomes 26.
        const Vector2 p = _textElement->WorldToLocal(e.position);
        const Rect content = _textElement->contentRect();
        const int at = IndexAtPoint(p.x - content.x, p.y - content.y);
        // The first argument is the caret, the second the anchor. Shift keeps the old anchor, so
        // with the anchor at 2 a press at 7 selects from 2 to 7; without it both ends meet at the
        // press.
        SelectRange(at, e.shiftKey() ? _select : at);
        _dragging = true;
        // Capturing keeps the moves and the release coming when the pointer leaves the field.
        CapturePointer(e.pointerId);
        e.StopPropagation();
    });
    RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& e) {
        if (!_dragging || !HasPointerCapture(e.pointerId))
            return;
        const Vector2 p = _textElement->WorldToLocal(e.position);
        const Rect content = _textElement->contentRect();
        const int at = IndexAtPoint(p.x - content.x, p.y - content.y);
        // A move within the same character position does not count as a drag, so a slightly
        // unsteady click can still select all on release.
        if (at != _cursor) {
            _dragged = true;
            SelectRange(at, _select);
        }
    });
    RegisterCallback<PointerUpEvent>([this](PointerUpEvent& e) {
        if (!_dragging)
            return;
        _dragging = false;
        _pressing = false;
        ReleasePointer(e.pointerId);
        // Only the click that brought the focus selects everything; later clicks place the caret.
        // The capture-out callback leaves _focusedByPress and _dragged alone, so they still hold
        // after ReleasePointer.
        if (selectAllOnMouseUp && _focusedByPress && !_dragged)
            SelectAll();
        _focusedByPress = false;
    });
    // Capture can be lost without a release, and the drag must end then too.
    RegisterCallback<PointerCaptureOutEvent>([this](PointerCaptureOutEvent&) {
        _dragging = false;
        _pressing = false;
    });
}

void TextField::ExecuteDefaultActionAtTarget(UIEvent& e) {
    BaseField<std::string>::ExecuteDefaultActionAtTarget(e);
    EditOnEvent(e);
}

// Typed text arrives as TextInputEvent and replaces the selection; KeyDownEvent covers caret
// moves, deletion and submitting. Without the focus both are ignored.
void TextField::EditOnEvent(UIEvent& e) {
    if (!_focused)
        return;
    if (auto* text = e.As<TextInputEvent>()) {
        // Control characters are keys, not text (a line break is a key of
        // its own in a single line field).
        std::string typed;
        // The cast matters where char is signed: the bytes of a UTF-8 letter such as 0xC3 0xA9
        // would be negative and fail the test against 0x20.
        for (char c : text->text)
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t')
                typed += c;
        // Replacing with an empty string would delete the selection, so text that was filtered
        // away entirely does nothing.
        if (!typed.empty())
            ReplaceSelection(typed);
        return;
    }
    auto* key = e.As<KeyDownEvent>();
    if (!key)
        return;
    const bool shift = key->shiftKey();
    // Keys that move the caret are the field's: no navigation comes of them.
    // Return and Backspace go on to the field's own listeners.
    bool taken = true;
    switch (key->keyCode) {
        case KeyCode::LeftArrow:
            MoveCursor(Move::Left, shift);
            break;
        case KeyCode::RightArrow:
            MoveCursor(Move::Right, shift);
            break;
        case KeyCode::Home:
            MoveCursor(Move::Home, shift);
            break;
        case KeyCode::End:
            MoveCursor(Move::End, shift);
            break;
        case KeyCode::Delete:
            DeleteForward();
            break;
        case KeyCode::A:
            // Without Ctrl or Command this is just a letter, which is left to come in as typed
            // text.
            taken = key->ctrlKey() || HasAll(key->modifiers, EventModifiers::Command);
            if (taken)
                SelectAll();
            break;
        case KeyCode::Backspace:
            DeleteBackward();
            taken = false;
            break;
        case KeyCode::Return:
        case KeyCode::KeypadEnter:
            // Submitting a single line: the text is the value now.
            if (!multiline)
                Commit();
            else
                ReplaceSelection("\n");
            taken = false;
            break;
        default:
            taken = false;
            break;
    }
    if (taken)
        e.PreventDefault();
}

// ---- slider ----

void SliderInt::RegisterInput() {
    focusable = true;
    RegisterCallback<PointerDownEvent>([this](PointerDownEvent& e) {
        if (!IsLeftPress(e.button))
            return;
        // Remembers which pointer drags; -1 means none. The press itself already moves the value
        // to the spot under it.
        _dragPointer = e.pointerId;
        CapturePointer(e.pointerId);
        SetValue(ValueAtTrackerX(_tracker->WorldToLocal(e.position).x));
        e.StopPropagation();
    });
    RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& e) {
        // Other pointers, and moves after the capture was lost, do not change the value.
        if (e.pointerId != _dragPointer || !HasPointerCapture(e.pointerId))
            return;
        SetValue(ValueAtTrackerX(_tracker->WorldToLocal(e.position).x));
    });
    RegisterCallback<PointerUpEvent>([this](PointerUpEvent& e) {
        if (e.pointerId != _dragPointer)
            return;
        _dragPointer = -1;
        ReleasePointer(e.pointerId);
    });
    RegisterCallback<PointerCaptureOutEvent>([this](PointerCaptureOutEvent&) { _dragPointer = -1; });
    RegisterCallback<KeyDownEvent>([this](KeyDownEvent& e) {
        // A page size of 0 would make the page keys do nothing and a negative one would reverse
        // them.
        const int page = std::max(1, pageSize);
        // The target may lie outside the range, as SetValue clamps it: at 10 in a range of 0 to
        // 10, Right asks for 11, stays at 10 and sends no ChangeEvent.
        int to = value();
        switch (e.keyCode) {
            case KeyCode::LeftArrow:
            case KeyCode::DownArrow:
                to = value() - 1;
                break;
            case KeyCode::RightArrow:
            case KeyCode::UpArrow:
                to = value() + 1;
                break;
            case KeyCode::PageDown:
                to = value() - page;
                break;
            case KeyCode::PageUp:
                to = value() + page;
                break;
            case KeyCode::Home:
                to = _low;
                break;
            case KeyCode::End:
                to = _high;
                break;
            default:
                return;
        }
        // Taken: no navigation moves the focus away meanwhile.
        SetValue(to);
        // Applies at the end of the range as well, where the key changes nothing.
        e.StopPropagation();
        e.PreventDefault();
    });
}

// ---- toggle ----

void Toggle::RegisterInput() {
    // Click, submit and Space all lead to the same Flip; the latter two are stopped so that no
    // ancestor reacts to them too.
    focusable = true;
    AddManipulator(std::make_shared<Clickable>([this] { Flip(); }));
    RegisterCallback<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        Flip();
        e.StopPropagation();
    });
    RegisterCallback<KeyDownEvent>([this](KeyDownEvent& e) {
        if (e.keyCode != KeyCode::Space)
            return;
        Flip();
        e.StopPropagation();
        e.PreventDefault();
    });
}

// ---- dropdown ----

void DropdownField::RegisterInput() {
    focusable = true;
    RegisterCallback<PointerDownEvent>([this](PointerDownEvent& e) {
        if (!IsLeftPress(e.button) || isOpen())
            return;
        // The press is used up only if a menu came of it; on a disabled field it goes on to the
        // ancestors.
        if (Open())
            e.StopPropagation();
    });
    RegisterCallback<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        // Needs no isOpen() test: Open returns true for a menu already open and builds no second
        // one.
        if (Open())
            e.StopPropagation();
    });
    RegisterCallback<KeyDownEvent>([this](KeyDownEvent& e) {
        if (e.keyCode != KeyCode::Space || isOpen())
            return;
        if (Open()) {
            e.StopPropagation();
            e.PreventDefault();
        }
    });
}

// Runs once for each menu Open builds, before it joins the panel. The callbacks hold the menu as a
// raw pointer, because a shared one stored in the menu's own callbacks would keep it alive
// forever.
void DropdownField::RegisterMenuInput() {
    VisualElement* menu = _menu.get();
    // Open focuses the menu right after adding it, so that it hears the keys.
    menu->focusable = true;
    // A press outside the box closes; one on an item is remembered so its
    // release (there) chooses it.
    menu->RegisterCallback<PointerDownEvent>([this, menu](PointerDownEvent& e) {
        e.StopPropagation();
        // The target is the menu itself only when the press hit neither the box nor an item.
        if (e.target == menu) {
            Close();
            return;
        }
        // Set for a press anywhere in the box, and the release picks the item: pressing on the
        // first and letting go on the third chooses the third.
        _menuPressed = true;
    });
    // Over the box but between items nothing matches, and the last highlight stays.
    menu->RegisterCallback<PointerMoveEvent>([this](PointerMoveEvent& e) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i] == e.target)
                Highlight(static_cast<int>(i));
    });
    menu->RegisterCallback<PointerUpEvent>([this](PointerUpEvent& e) {
        e.StopPropagation();
        // The release of the press that opened the menu may arrive here; with no press inside the
        // box before it, it must not choose an item.
        if (!_menuPressed)
            return;
        _menuPressed = false;
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i] == e.target) {
                // ChooseItem empties _items, the list being walked, so the loop has to end here.
                ChooseItem(static_cast<int>(i));
                return;
            }
    });
    // Taken off the panel by someone else (a backdrop that closes it): closed.
    menu->RegisterCallback<DetachFromPanelEvent>([this, menu](DetachFromPanelEvent&) {
        // After Close, _menu is null or already a newer menu, whose state must not be wiped by the
        // old one leaving.
        if (_menu.get() != menu)
            return;
        // Holds the element until its own callback has returned, while isOpen() already gives
        // false.
        const auto keep = std::move(_menu);
        _items.clear();
        _box = nullptr;
        _highlighted = -1;
    });
    menu->RegisterCallback<KeyDownEvent>([this](KeyDownEvent& e) {
        switch (e.keyCode) {
            case KeyCode::UpArrow:
                // Stops at the first item rather than wrapping. From -1, both arrows go to item 0;
                // with no items, Highlight ignores the 0 that Up asks for.
                Highlight(std::max(0, _highlighted - 1));
                break;
            case KeyCode::DownArrow:
                Highlight(std::min(static_cast<int>(_items.size()) - 1, _highlighted + 1));
                break;
            case KeyCode::Return:
            case KeyCode::KeypadEnter:
            case KeyCode::Space:
                // Without a highlighted item these keys just close the menu and the value stays.
                if (_highlighted >= 0)
                    ChooseItem(_highlighted);
                else
                    Close();
                break;
            case KeyCode::Escape:
                Close();
                break;
            default:
                return;
        }
        e.StopPropagation();
        e.PreventDefault();
    });
    // A menu closed between press and release, by Escape for instance, leaves the flag set; the
    // next one must not start with it.
    _menuPressed = false;
}

// ---- scroll view ----

void ScrollView::RegisterInput() {
    // Content that shrank (or a viewport that grew) pulls the offset back
    // into range, unless a finger or the spring holds it.
    auto reclamp = [this](GeometryChangedEvent&) {
        // With Unrestricted scrolling an offset outside the range is allowed, so it is not pulled
        // back.
        if (_dragging || _settling || touchScrollBehavior == TouchScrollBehavior::Unrestricted)
            return;
        const Vector2 clamped = Clamped(_offset);
        if (!(clamped == _offset)) {
            _offset = clamped;
            Apply();
        }
    };
    _content->RegisterCallback<GeometryChangedEvent>(reclamp);
    _viewport->RegisterCallback<GeometryChangedEvent>(reclamp);
    RegisterCallback<WheelEvent>([this](WheelEvent& e) {
        // Comparing the offsets tells whether the wheel moved anything; at the end of the content
        // it did not, and an outer view may scroll instead.
        const Vector2 before = _offset;
        ScrollByWheel({e.delta.x, e.delta.y});
        // Used here, the wheel does not scroll an outer view as well.
        if (!(before == _offset))
            e.StopPropagation();
    });
    // Touches drag once they have moved a few units, so a tap still reaches
    // what is under it; heard on the way down, before a child (a button)
    // takes the pointer for itself.
    RegisterCallback<PointerDownEvent>(
        [this](PointerDownEvent& e) {
            // One touch at a time: a second finger is ignored until the first has gone, and a
            // mouse does not drag the content.
            if (e.pointerType != PointerType::Touch || _dragPointer >= 0)
                return;
            _dragPointer = e.pointerId;
            _pressPointer = e.position;
            // A finger put down stops content that is springing back, even if no drag follows.
            _settling = false;
            _spring.Pause();
        },
        TrickleDown::TrickleDown);
    RegisterCallback<PointerMoveEvent>(
        [this](PointerMoveEvent& e) {
            if (e.pointerId != _dragPointer)
                return;
            if (!_dragging) {
                if ((e.position - _pressPointer).Magnitude() < kDragStartDistance)
                    return;
                // The drag starts from where the finger went down, not from where it crossed the
                // threshold.
                BeginDrag(_pressPointer);
                CapturePointer(e.pointerId);
            }
            DragTo(e.position);
            e.StopPropagation();
        },
        TrickleDown::TrickleDown);
    // Shared by release and cancel, so an interrupted touch also frees _dragPointer; if it stayed
    // set, later touches would be refused.
    auto end = [this](int pointerId) {
        if (pointerId != _dragPointer)
            return;
        _dragPointer = -1;
        // A tap never reached the drag distance and so holds no capture from here.
        if (HasPointerCapture(pointerId))
            ReleasePointer(pointerId);
        // Called for a plain tap too, since its press has already stopped the spring.
        EndDrag();
    };
    RegisterCallback<PointerUpEvent>([end](PointerUpEvent& e) { end(e.pointerId); },
                                     TrickleDown::TrickleDown);
    RegisterCallback<PointerCancelEvent>([end](PointerCancelEvent& e) { end(e.pointerId); },
                                         TrickleDown::TrickleDown);
}

}  // namespace ql::engine
