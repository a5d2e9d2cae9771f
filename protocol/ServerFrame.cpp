/*
 * Turns one websocket frame into a verified ServerMessage that owns its bytes, and sorts messages
 * by service type. Both Read overloads inflate the gzip data and end in FromInflated, which
 * verifies the envelope. The payload is a nested buffer that this step does not open: OpenPayload
 * verifies it later, once the caller knows its type.
 */
#include "protocol/ServerFrame.h"

#include "protocol/RoomEventTags.h"
#include "protocol/Room_generated.h"

namespace ql {

using fbs::networking::socket::ServerServiceType;

ServerFrame ServerFrame::Read(std::span<const uint8_t> gzipFrame, size_t maxInflatedSize) {
    return FromInflated(Gzip::Decompress(gzipFrame, maxInflatedSize));
}

ServerFrame ServerFrame::Read(GzipInflater& inflater, std::span<const uint8_t> gzipFrame) {
    // The span refers to the inflater's own storage, which the next message reuses, so the bytes
    // are copied into a vector before the frame is built.
    const std::span<const uint8_t> inflated = inflater.Inflate(gzipFrame);
    return FromInflated(std::vector<uint8_t>(inflated.begin(), inflated.end()));
}

ServerFrame ServerFrame::FromInflated(std::vector<uint8_t> bytes) {
    ServerFrame frame;
    frame._bytes = std::move(bytes);
    // Opened over frame._bytes after the move, so the view refers to storage the frame owns.
    // Moving a vector hands over its heap block, so the view stays valid when the frame itself is
    // moved.
    frame._message =
        VerifiedBuffer<fbs::networking::socket::ServerMessage>::Open(frame._bytes, "A ServerMessage");
    return frame;
}

std::optional<std::string> ServerFrame::Id() const {
    const auto* id = Message().id();
    // Only an absent id gives nullopt; an id of length 0 comes back as an empty string.
    if (id == nullptr) {
        return std::nullopt;
    }
    return id->str();
}

ServerMessageHandling ServerFrame::HandlingOf(ServerServiceType type) {
    switch (type) {
        case ServerServiceType::Error:
            return ServerMessageHandling::Error;
        case ServerServiceType::KeepAlive:
            return ServerMessageHandling::KeepAlive;
        case ServerServiceType::User:
        case ServerServiceType::System:
        case ServerServiceType::Feed:
        case ServerServiceType::Inbox:
        case ServerServiceType::Notification:
        case ServerServiceType::IsoRoom:
        case ServerServiceType::Room:
        case ServerServiceType::Shop:
        case ServerServiceType::Crew:
        case ServerServiceType::Event:
        case ServerServiceType::World:
            return ServerMessageHandling::Dispatched;
        case ServerServiceType::LegacyJSON:
        case ServerServiceType::DrawRoom:
        case ServerServiceType::WerewolvesRoom:
        case ServerServiceType::JSON:
            return ServerMessageHandling::Ignored;
    }
    // Reached by a number outside the enumeration, which a newer server can send, since
    // FlatBuffers verification does not check enum values.
    return ServerMessageHandling::Ignored;
}

// The two services use different ServerContent tables, so the type has to be known before the
// payload is opened. A malformed payload throws here instead of answering false; for other
// services the payload is not touched.
bool ServerFrame::IsRoomEvent() const {
    switch (Type()) {
        case ServerServiceType::IsoRoom: {
            const auto content =
                OpenPayload<fbs::networking::socket::room::iso::ServerContent>("An iso-room message");
            return IsRoomEventTag(Type(), static_cast<uint8_t>(content->content_type()));
        }
        case ServerServiceType::Room: {
            const auto content = OpenPayload<fbs::networking::socket::room::ServerContent>("A room message");
            return IsRoomEventTag(Type(), static_cast<uint8_t>(content->content_type()));
        }
        default:
            return false;
    }
}

}  // namespace ql
