#pragma once

#include "engine/Behaviour.h"

namespace ql::base {
template <class T>
class MemberTypeBuilder;
}

namespace ql::engine {

// A sound source, as far as scripts change it: volume and pitch. Headless:
// nothing is played. Main thread only.
class AudioSource final : public Behaviour {
public:
    float Volume() const noexcept { return _volume; }
    void SetVolume(float volume) noexcept { _volume = volume; }
    float Pitch() const noexcept { return _pitch; }
    void SetPitch(float pitch) noexcept { _pitch = pitch; }

private:
    float _volume = 1;
    float _pitch = 1;
};

// Tweenable by name: "volume", "pitch".
void RegisterMembers(base::MemberTypeBuilder<AudioSource>& type);

}  // namespace ql::engine
