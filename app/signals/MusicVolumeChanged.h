#pragma once

namespace ql {

// Signal payload: the new volume, 0 to 1.
struct MusicVolumeChanged {
    float Volume = 0.0f;
};

}  // namespace ql
