#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "protocol/Socket_generated.h"

namespace ql {

// A server message made ready for dispatch on the socket's reader thread:
// its id and payload copied into storage of their own, the payload verified
// once as the root its service type names (the service's ServerContent, an
// ErrorResponse or a KeepAliveEvent), and the content's union tag and room
// test read from it. Made by ServerMessageDispatcher::Read; immutable and
// cheap to copy (the storage is shared), so it may pass from the reader
// thread to the main thread as it is. Views raised from it keep the storage
// alive, so it outlives the frame it was read from.
class ReceivedServerMessage {
public:
    ReceivedServerMessage() = default;

    fbs::networking::socket::ServerServiceType Type() const { return _type; }
    // Absent when the envelope has no id (a pushed event).
    std::optional<std::string_view> Id() const {
        if (!_hasId)
            return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(_storage.get()) + _idOffset, _idSize);
    }
    uint32_t Sequence() const { return _sequence; }
    // The content's union tag; 0 for the types without a content union.
    uint8_t ContentType() const { return _contentType; }
    // One of the room or iso-room service's room events (IsRoomEventTag).
    bool IsRoomEvent() const { return _isRoomEvent; }

private:
    friend class ServerMessageDispatcher;

    std::shared_ptr<const uint64_t[]> _storage;
    const void* _root = nullptr;     // the verified payload root
    const void* _content = nullptr;  // the union member's table, when present
    const flatbuffers::String* _roomId = nullptr;
    uint32_t _idOffset = 0;
    uint32_t _idSize = 0;
    uint32_t _sequence = 0;
    fbs::networking::socket::ServerServiceType _type = fbs::networking::socket::ServerServiceType::Error;
    uint8_t _contentType = 0;
    bool _hasId = false;
    bool _isRoomEvent = false;
};

}  // namespace ql
