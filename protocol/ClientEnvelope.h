#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <typeindex>

#include "protocol/ClientRequest.h"
#include "protocol/Socket_generated.h"

namespace ql {

// Writes client envelopes. Each call builds in builders from the pool and
// returns them before it returns; safe from any thread.
class ClientEnvelope {
public:
    // Wraps a finished service content buffer (the service's ClientContent at
    // its root) in a ClientMessage with a newly generated request id.
    static ClientRequest Create(fbs::networking::socket::ClientServiceType type,
                                std::span<const uint8_t> contentBuffer, std::type_index payloadType);

    // The client's keep-alive: a KeepAliveEvent under the room service's tag
    // 3, sent as a Room message. Room and instance ids are absent when the
    // user is in no room or in a 3D world.
    static ClientRequest KeepAlive(std::optional<std::string_view> roomId, bool spectating,
                                   std::optional<std::string_view> instanceId);

    // LeaveCurrentRoomEvent for room `roomId` under Room (room tag 2) or
    // IsoRoom (iso-room tag 5); any other service throws
    // NotImplementedException and no id is made.
    static ClientRequest LeaveCurrentRoom(fbs::networking::socket::ClientServiceType type,
                                          std::string_view roomId);
};

}  // namespace ql
