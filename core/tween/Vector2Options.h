#pragma once

#include <cstdint>

namespace ql::tweening {

// Components of a vector tween that keep the target's own value.
enum class Vector2Options : std::uint32_t {
    None = 0,
    IgnoreX = 1,
    IgnoreY = 2,
};

constexpr Vector2Options operator|(Vector2Options a, Vector2Options b) {
    return static_cast<Vector2Options>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
