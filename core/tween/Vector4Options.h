#pragma once

#include <cstdint>

namespace ql::tweening {

// Components of a vector tween that keep the target's own value.
enum class Vector4Options : std::uint32_t {
    None = 0,
    IgnoreX = 1,
    IgnoreY = 2,
    IgnoreZ = 4,
    IgnoreW = 8,
    IgnoreXY = 3,
    IgnoreXZ = 5,
    IgnoreXW = 9,
    IgnoreYZ = 6,
    IgnoreYW = 10,
    IgnoreZW = 12,
    IgnoreXYZ = 7,
    IgnoreXYW = 11,
    IgnoreXZW = 13,
    IgnoreYZW = 14,
};

constexpr Vector4Options operator|(Vector4Options a, Vector4Options b) {
    return static_cast<Vector4Options>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
