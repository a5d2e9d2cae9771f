#pragma once

#include <cstdint>

namespace ql {

// Flags of the properties of a user that an update changed. Only the flags
// that payloads test are named; the others travel as their bits.
enum class UserProperty : std::uint32_t {
    None = 0,
    LastActive = 4,
    Outfit = 8,
    Speaker = 16,
    Muted = 32,
    Moderator = 128,
    Silenced = 8192,
    Deafened = 65536,
};

constexpr UserProperty operator|(UserProperty a, UserProperty b) {
    return static_cast<UserProperty>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr bool HasFlag(UserProperty set, UserProperty flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

}  // namespace ql
