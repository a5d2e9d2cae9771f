#pragma once

#include "engine/math/Rect.h"

namespace ql::engine {

class Panel;
class VisualElement;

// Events an element raises to the callbacks registered on it; each reaches
// only its target.
struct AttachToPanelEvent {
    VisualElement* target = nullptr;
    Panel* destinationPanel = nullptr;
};

struct DetachFromPanelEvent {
    VisualElement* target = nullptr;
    Panel* originPanel = nullptr;
};

// Raised after a layout pass moved or resized the element; layoutPass counts
// the passes of one panel update, from 0.
struct GeometryChangedEvent {
    VisualElement* target = nullptr;
    Rect oldRect;
    Rect newRect;
    int layoutPass = 0;
};

// Raised when a style transition starts running, and when it ends (also
// when a new change replaces it); `property` is the style property's name.
struct TransitionRunEvent {
    VisualElement* target = nullptr;
    const char* property = "";
};
struct TransitionEndEvent {
    VisualElement* target = nullptr;
    const char* property = "";
};

// Raised by a field when its value changes through its value setter.
template <class T>
struct ChangeEvent {
    VisualElement* target = nullptr;
    T previousValue{};
    T newValue{};
};

}  // namespace ql::engine
