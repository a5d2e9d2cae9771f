#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace ql {

// The index of a colour in the palette of a clothing piece's type. Converts
// freely to and from its integer; -1 (no colour chosen, the piece's own) is
// a valid id, only Invalid is not.
struct ColorId {
    int32_t Raw = 0;

    constexpr ColorId() = default;
    constexpr ColorId(int32_t raw) : Raw(raw) {}
    constexpr operator int32_t() const { return Raw; }

    static constexpr ColorId Default() { return ColorId(0); }
    static constexpr ColorId Invalid() { return ColorId(std::numeric_limits<int32_t>::min()); }

    constexpr bool IsValid() const { return Raw != std::numeric_limits<int32_t>::min(); }
    std::string ToString() const { return std::to_string(Raw); }

    friend constexpr bool operator==(ColorId, ColorId) = default;
};

}  // namespace ql
