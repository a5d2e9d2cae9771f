#pragma once

#include <cstdint>

namespace ql {

// How a popup enters the screen.
enum class UIPopupAnimation : std::int32_t {
    None = 0,
    SlideInLeft = 1,
    SlideInRight = 2,
    SlideInBottom = 3,
    SlideAndFadeBottom = 4,
    FadeIn = 5,
};

}  // namespace ql
