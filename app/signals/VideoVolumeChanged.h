#pragma once

namespace ql {

// Signal payload: the new volume, 0 to 1.
struct VideoVolumeChanged {
    float Volume = 0.0f;
};

}  // namespace ql
