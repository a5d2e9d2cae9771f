#pragma once

#include <cstdint>

namespace ql::tweening {

// Channels of a colour tween that keep the target's own value.
enum class ColorOptions : std::uint32_t {
    None = 0,
    IgnoreR = 1,
    IgnoreG = 2,
    IgnoreB = 4,
    IgnoreA = 8,
    IgnoreRGB = 7,
};

constexpr ColorOptions operator|(ColorOptions a, ColorOptions b) {
    return static_cast<ColorOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
