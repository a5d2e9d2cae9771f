#pragma once

#include <cstdint>

namespace ql::tweening {

// Options of integer tweens: RoundUp takes the ceiling before truncating.
enum class ULongOptions : std::uint32_t {
    None = 0,
    RoundUp = 1,
};

constexpr ULongOptions operator|(ULongOptions a, ULongOptions b) {
    return static_cast<ULongOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
