#pragma once

#include <cstdint>

namespace ql::tweening {

// Options of integer tweens: RoundUp takes the ceiling before truncating.
enum class IntOptions : std::uint32_t {
    None = 0,
    RoundUp = 1,
};

constexpr IntOptions operator|(IntOptions a, IntOptions b) {
    return static_cast<IntOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
