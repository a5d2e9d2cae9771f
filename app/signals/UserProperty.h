/*
 * Packs changes to a user into one integer, a distinct bit per named property, so that a single
 * UserUpdated can report several at once. The operators build and intersect sets, and the two
 * tests reduce an intersection to a bool.
 */
#pragma once

#include <cstdint>

namespace ql {

// The properties of a user that an update changed, as one bit set.
enum class UserProperty : int32_t {
    None = 0,
    Name = 1,
    Gender = 2,
    LastActive = 4,
    Outfit = 8,
    Speaker = 16,
    Muted = 32,
    Spectator = 64,
    Moderator = 128,
    HideStatus = 256,
    Blocked = 512,
    Badge = 1024,
    CrewRank = 2048,
    Crew = 4096,
    Silenced = 8192,
    ProfileBackground = 16384,
    ShowQlPlusBadge = 32768,
    Deafened = 65536,
    DisplayName = 131072,
    IsAgeVerifiedAbove18 = 262144,
    // Every bit but the sign bit.
    All = 2147483647,
};

constexpr UserProperty operator|(UserProperty a, UserProperty b) {
    return static_cast<UserProperty>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr UserProperty& operator|=(UserProperty& a, UserProperty b) {
    return a = a | b;
}
constexpr UserProperty operator&(UserProperty a, UserProperty b) {
    return static_cast<UserProperty>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
// One shared bit is enough: Name | Gender (3) against Gender | Outfit (10) leaves 2, so true.
// Empty bits give false.
constexpr bool HasAny(UserProperty set, UserProperty bits) {
    return (set & bits) != UserProperty::None;
}
// A combined flag also matches on a single shared bit.
constexpr bool HasFlag(UserProperty set, UserProperty flag) {
    return HasAny(set, flag);
}

}  // namespace ql
