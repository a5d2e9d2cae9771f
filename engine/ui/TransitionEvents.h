#pragma once

namespace ql::engine {

class VisualElement;

// Raised when a transition's delay is over and its value starts to move,
// and when one stops before its end: a new change of the property replaced
// it, the element left its panel or stopped transitioning the property.
// `elapsedTime` is the seconds it had run past its delay.
struct TransitionStartEvent {
    VisualElement* target = nullptr;
    const char* property = "";
    float elapsedTime = 0;
};
struct TransitionCancelEvent {
    VisualElement* target = nullptr;
    const char* property = "";
    float elapsedTime = 0;
};

}  // namespace ql::engine
