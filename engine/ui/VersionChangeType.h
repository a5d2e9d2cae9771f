#pragma once

#include <cstdint>

namespace ql::engine {

// What changed on an element, as bits: each bumps the element's version and
// tells the panel which work its next update has to do.
enum class VersionChangeType : uint32_t { Layout = 8, StyleSheet = 16, Styles = 32, Repaint = 2048 };

constexpr VersionChangeType operator|(VersionChangeType a, VersionChangeType b) {
    return static_cast<VersionChangeType>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasAny(VersionChangeType set, VersionChangeType wanted) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(wanted)) != 0;
}

}  // namespace ql::engine
