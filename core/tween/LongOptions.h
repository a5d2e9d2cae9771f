#pragma once

#include <cstdint>

namespace ql::tweening {

// Options of integer tweens: RoundUp takes the ceiling before truncating.
enum class LongOptions : std::uint32_t {
    None = 0,
    RoundUp = 1,
};

constexpr LongOptions operator|(LongOptions a, LongOptions b) {
    return static_cast<LongOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

}  // namespace ql::tweening
