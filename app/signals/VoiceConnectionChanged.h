#pragma once

namespace ql {

// Signal payload: the voice connection went up or down.
struct VoiceConnectionChanged {
    bool IsConnected = false;
};

}  // namespace ql
