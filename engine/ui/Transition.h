#pragma once

#include <string>

namespace ql::engine {

// One transition of a style: the property it animates ("all" for every
// animatable one: opacity, colours, translate, scale, rotate, width, height
// and the four offsets), its duration and delay in seconds and a named
// easing ("ease", "linear", "ease-in", "ease-out", "ease-in-out").
struct Transition {
    std::string property = "all";
    float duration = 0;
    float delay = 0;
    std::string easing = "ease";

    friend bool operator==(const Transition&, const Transition&) = default;
};

}  // namespace ql::engine
