/*
 * Bit set for voice channels, combined with operator| and queried through HasFlag, as
 * VoiceChannelUpdated does.
 */
#pragma once

#include <cstdint>

namespace ql {

// Flags of the properties of a voice channel.
enum class VoiceChannelProperty : std::uint32_t {
    None = 0,
    Active = 1,
    Enabled = 2,
    Muted = 4,
    Priority = 8,
    Speaker = 16,
    Deafened = 32,
};

constexpr VoiceChannelProperty operator|(VoiceChannelProperty a, VoiceChannelProperty b) {
    return static_cast<VoiceChannelProperty>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// Active | Muted is 5, and 5 & 4 leaves 4, so Muted is found; None as flag gives false.
constexpr bool HasFlag(VoiceChannelProperty set, VoiceChannelProperty flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

}  // namespace ql
