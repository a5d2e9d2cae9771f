#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Transition.h"

namespace ql::engine::detail {

// The four transition lists of one element as the cascade leaves them; the
// shorthand writes all four. Combined as in CSS: one transition per named
// property, the other lists repeated when shorter.
struct TransitionLists {
    std::vector<std::string> properties;
    std::vector<float> durations;
    std::vector<float> delays;
    std::vector<std::string> easings;
    bool set = false;

    void Clear() {
        properties.clear();
        durations.clear();
        delays.clear();
        easings.clear();
        set = false;
    }
};

// Checks of sheet values, as written: "opacity, width", "0.2s, 100ms",
// "ease-in, linear"; the shorthand "property duration [easing] [delay], ...".
bool IsTransitionPropertyList(std::string_view text);
bool IsTimeList(std::string_view text);
bool IsEasingList(std::string_view text);
bool IsTransitionShorthand(std::string_view text);

enum class TransitionList { Property, Duration, Delay, Easing };
// Writes one longhand (checked text) or, for the shorthand, all four;
// `initial` resets them to no transition.
void ApplyTransitionLonghand(TransitionLists& lists, TransitionList which, std::string_view text);
void ApplyTransitionShorthand(TransitionLists& lists, std::string_view text);
void ResetTransitions(TransitionLists& lists);
std::vector<Transition> CombineTransitions(const TransitionLists& lists);

// The named timing functions: the CSS curves, each a cubic Bezier from
// (0, 0) to (1, 1).
enum class Easing : int { Linear, Ease, EaseIn, EaseOut, EaseInOut };
bool ParseEasing(std::string_view name, Easing& out);
// The eased progress at linear progress t in [0, 1].
float EaseProgress(Easing easing, float t);

}  // namespace ql::engine::detail
