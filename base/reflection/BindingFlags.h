#pragma once

namespace ql::base {

// Which members a lookup by name accepts; bit values as the managed
// platform defines them, so the usual "instance, public and non-public" is 52.
enum class BindingFlags : unsigned {
    Default = 0,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
};

constexpr BindingFlags operator|(BindingFlags a, BindingFlags b) {
    return static_cast<BindingFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasAny(BindingFlags value, BindingFlags flags) {
    return (static_cast<unsigned>(value) & static_cast<unsigned>(flags)) != 0;
}

}  // namespace ql::base
