#pragma once

#include <cstdint>
#include <span>

namespace ql::bench {

// The baseline, compiled against flatc's object API in a translation unit of
// its own (its types live in a namespace apart): verifies the iso-room
// ServerContent in `content`, unpacks it whole and sums the lengths of every
// furniture and avatar id, as the dispatched listener does.
uint64_t UnpackConnectRoom(std::span<const uint8_t> content);

}  // namespace ql::bench
