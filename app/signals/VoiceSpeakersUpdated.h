#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/signals/SpeakingUser.h"

namespace ql {

class VoiceChannel;

// Signal payload: the speaking levels in a voice channel were updated.
struct VoiceSpeakersUpdated {
    std::vector<SpeakingUser> Speakers;
    bool IsLocalUserMuted = false;
    std::shared_ptr<VoiceChannel> Channel;

    // Whether an entry of that id is speaking; false for no id. A muted user
    // who speaks is still speaking.
    bool IsSpeaking(const std::optional<std::string>& userId) const;
    // Of the speaking entries whose id isMuted rejects, the loudest; the
    // earliest of equally loud ones; none when no entry qualifies.
    std::optional<SpeakingUser> LoudestSpeaker(
        const std::function<bool(const std::optional<std::string>&)>& isMuted) const;
};

}  // namespace ql
