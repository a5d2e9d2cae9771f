#pragma once

#include <memory>
#include <vector>

namespace ql {

class VoiceChannel;

// Signal payload: the set of enabled voice channels changed.
struct VoiceChannelsUpdated {
    std::vector<std::shared_ptr<VoiceChannel>> EnabledChannels;
};

}  // namespace ql
