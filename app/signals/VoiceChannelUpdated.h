/*
 * Pairs a voice channel with a bit set of what changed, which each query tests for one flag.
 */
#pragma once

#include <memory>

#include "app/signals/VoiceChannelProperty.h"

namespace ql {

class VoiceChannel;

// Signal payload: properties of one voice channel changed; Properties holds
// the changed ones.
struct VoiceChannelUpdated {
    std::shared_ptr<VoiceChannel> Channel;
    // Empty by default, so every query below then returns false.
    VoiceChannelProperty Properties = VoiceChannelProperty::None;

    // Reports that the property changed, not its new value. Several queries can hold together:
    // Muted | Speaker (20) satisfies MuteChanged and SpeakerChanged.
    bool ActiveChanged() const { return HasFlag(Properties, VoiceChannelProperty::Active); }
    bool EnabledChanged() const { return HasFlag(Properties, VoiceChannelProperty::Enabled); }
    bool MuteChanged() const { return HasFlag(Properties, VoiceChannelProperty::Muted); }
    bool PriorityChanged() const { return HasFlag(Properties, VoiceChannelProperty::Priority); }
    bool SpeakerChanged() const { return HasFlag(Properties, VoiceChannelProperty::Speaker); }
    bool DeafenedChanged() const { return HasFlag(Properties, VoiceChannelProperty::Deafened); }
};

}  // namespace ql
