#pragma once

#include <cstdint>

namespace ql::engine {

// Pseudo-states of an element, as bits; sheets select them with ":active",
// ":hover", ":checked", ":disabled", ":focus" and ":root".
enum class PseudoStates : uint32_t {
    None = 0,
    Active = 1,
    Hover = 2,
    Checked = 8,
    Disabled = 32,
    Focus = 64,
    Root = 128
};

constexpr PseudoStates operator|(PseudoStates a, PseudoStates b) {
    return static_cast<PseudoStates>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr PseudoStates operator&(PseudoStates a, PseudoStates b) {
    return static_cast<PseudoStates>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr PseudoStates operator~(PseudoStates a) {
    return static_cast<PseudoStates>(~static_cast<uint32_t>(a));
}
constexpr bool HasAll(PseudoStates set, PseudoStates wanted) {
    return (set & wanted) == wanted;
}

}  // namespace ql::engine
