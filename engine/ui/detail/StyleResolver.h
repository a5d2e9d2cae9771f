#pragma once

#include <string>
#include <vector>

namespace ql::engine {
class VisualElement;
struct ResolvedStyle;
}  // namespace ql::engine

namespace ql::engine::detail {

// A visual property that changed on an element that transitions it.
struct TransitionRequest {
    VisualElement* element = nullptr;
    int property = 0;  // TransitionProperty
    float from[4] = {};
    float to[4] = {};
    float duration = 0;
    float delay = 0;
    std::string easing;
};

// The animatable properties and their names.
enum TransitionProperty : int {
    kOpacity,
    kBackgroundColor,
    kColor,
    kTranslate,
    kScale,
    kRotate,
    kWidth,
    kHeight,
    kLeft,
    kTop,
    kRight,
    kBottom,
    kTransitionPropertyCount
};
// Whether the property moves layout (a length), so each step relays out.
bool IsLayoutTransition(int property);
// Whether the two values can be run between (lengths of one unit).
bool CanInterpolate(int property, const float from[4], const float to[4]);
const char* TransitionPropertyName(int property);
// Reads or writes one property of a resolved style as up to four floats.
void ReadTransitionValue(const ResolvedStyle& s, int property, float out[4]);
void WriteTransitionValue(ResolvedStyle& s, int property, const float in[4]);

struct ResolveStats {
    int restyled = 0;
    // When set, receives the restyled elements that listen for
    // CustomStyleResolvedEvent (sent once the walk is over).
    std::vector<VisualElement*>* customStyleListeners = nullptr;
    // When set, restyles of elements styled before report their changes of
    // transitioned properties here.
    std::vector<TransitionRequest>* transitions = nullptr;
    // With `transitions`: every element restyled that was styled before.
    std::vector<VisualElement*>* restyledElements = nullptr;
};

// Recomputes the resolved style of every element under `root` that is
// marked (or all of them), descending only into marked subtrees.
void ResolveStyles(VisualElement& root, bool forceAll, ResolveStats& stats);

}  // namespace ql::engine::detail
