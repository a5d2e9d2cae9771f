#pragma once

#include <cstdint>

namespace ql::tweening {

// Components of a vector tween that keep the target's own value.
enum class Vector3Options : std::uint32_t {
    None = 0,
    IgnoreX = 1,
    IgnoreY = 2,
    IgnoreZ = 4,
    IgnoreXY = 3,
    IgnoreXZ = 5,
    IgnoreYZ = 6,
};

constexpr Vector3Options operator|(Vector3Options a, Vector3Options b) {
    return static_cast<Vector3Options>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
