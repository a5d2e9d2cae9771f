#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/Gzip.h"
#include "protocol/Socket_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

// What the client does with a server message, by its service type.
enum class ServerMessageHandling {
    Error,       // the payload is an ErrorResponse for the request named by Id
    KeepAlive,   // consumed on arrival; neither looked at nor sequenced
    Dispatched,  // the payload is the service's ServerContent
    Ignored,     // dropped without a log line (also every unknown service type)
};

// One message from the main server: the inflated bytes of one websocket
// frame, verified as a ServerMessage before any field is read. Owns its
// bytes; move-only and never written after it is read, so it may pass
// between the reader thread and the main thread without a lock. Views taken
// from it (payload buffers) live only as long as the frame.
class ServerFrame {
public:
    // Inflates and verifies one gzip frame; throws ProtocolException.
    static ServerFrame Read(std::span<const uint8_t> gzipFrame,
                            size_t maxInflatedSize = Gzip::DefaultMaxInflatedSize);
    // The same with the connection's inflater, whose cap applies: the frame
    // takes one exact copy of the inflated bytes and the inflater is free
    // for the next message at once.
    static ServerFrame Read(GzipInflater& inflater, std::span<const uint8_t> gzipFrame);
    // Verifies bytes that are already inflated.
    static ServerFrame FromInflated(std::vector<uint8_t> bytes);

    ServerFrame(ServerFrame&&) noexcept = default;
    ServerFrame& operator=(ServerFrame&&) noexcept = default;

    const fbs::networking::socket::ServerMessage& Message() const { return *_message.Root(); }

    // An absent type reads 0: an error envelope.
    fbs::networking::socket::ServerServiceType Type() const { return Message().type(); }
    // An absent id reads as none (a pushed event answers no request).
    std::optional<std::string> Id() const;
    // An absent sequence reads 0.
    uint32_t Sequence() const { return Message().sequence(); }
    ServerMessageHandling Handling() const { return HandlingOf(Type()); }

    // The payload verified as a buffer whose root is T; throws
    // ProtocolException when it is missing or malformed.
    template <class T>
    VerifiedBuffer<T> OpenPayload(const char* what) const {
        return VerifiedBuffer<T>::Open(Message().payload(), what);
    }

    // Whether this is a room event, which the session queues apart: an
    // IsoRoom or Room message whose content member is one of its service's
    // room events (IsRoomEventTag). Verifies the payload on each call; the
    // dispatcher's ReceivedServerMessage answers from one verification.
    bool IsRoomEvent() const;

    static ServerMessageHandling HandlingOf(fbs::networking::socket::ServerServiceType type);

private:
    ServerFrame() = default;

    std::vector<uint8_t> _bytes;
    VerifiedBuffer<fbs::networking::socket::ServerMessage> _message;
};

}  // namespace ql
