#pragma once

#include <cstdint>

namespace ql::tweening {

// Options of integer tweens: RoundUp takes the ceiling before truncating.
enum class UIntOptions : std::uint32_t {
    None = 0,
    RoundUp = 1,
};

constexpr UIntOptions operator|(UIntOptions a, UIntOptions b) {
    return static_cast<UIntOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
