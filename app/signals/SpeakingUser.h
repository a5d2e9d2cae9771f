#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ql {

// One user's speaking level in a voice channel, 0 to 255 as the voice
// service reports it.
struct SpeakingUser {
    std::optional<std::string> Id;
    std::uint32_t VolumeLevel = 0;

    // Levels of 2 and below are background noise.
    bool IsSpeaking() const { return VolumeLevel > 2; }
    float NormalizedVolume() const { return static_cast<float>(VolumeLevel) / 255.0f; }
};

}  // namespace ql
