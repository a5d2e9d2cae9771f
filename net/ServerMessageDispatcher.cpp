/*
 * Turns server envelopes into self-contained messages and raises them to their handlers in two
 * steps. Read copies id and payload into one block, verifies the copy and notes the content's
 * table, tag and room id as pointers and values belonging to that block. Dispatch later uses those
 * results without verifying again, finds the raise function in the service's table by tag, and
 * drops room events that do not belong to the current room. The current room comes from a hook,
 * which has to be set before any room event can pass.
 */
#include "net/ServerMessageDispatcher.h"

#include <cstring>
#include <string>

#include "base/Exceptions.h"
#include "net/detail/ServiceDispatch.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Gzip.h"
#include "protocol/Networking_generated.h"
#include "protocol/ProtocolException.h"
#include "protocol/RoomEventTags.h"
#include "protocol/ServerFrame.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

using fbs::networking::socket::ServerServiceType;

namespace {

using detail::OpenedPayload;
using detail::ServiceDispatch;

// The one place that maps a service type to its tables. Error and KeepAlive give null here because
// their payload root is itself the message, with no content union to look up; Open and Dispatch
// treat them separately. A service added here is picked up by IsRead, Open, Dispatch and
// MemberTable alike.
const ServiceDispatch* ServiceFor(ServerServiceType type) {
    switch (type) {
        case ServerServiceType::User:
            return &detail::kUserDispatch;
        case ServerServiceType::System:
            return &detail::kSystemDispatch;
        case ServerServiceType::Feed:
            return &detail::kFeedDispatch;
        case ServerServiceType::Inbox:
            return &detail::kInboxDispatch;
        case ServerServiceType::Notification:
            return &detail::kNotificationDispatch;
        case ServerServiceType::IsoRoom:
            return &detail::kIsoRoomDispatch;
        case ServerServiceType::Room:
            return &detail::kRoomDispatch;
        case ServerServiceType::Shop:
            return &detail::kShopDispatch;
        case ServerServiceType::Crew:
            return &detail::kCrewDispatch;
        case ServerServiceType::Event:
            return &detail::kEventDispatch;
        case ServerServiceType::World:
            return &detail::kWorldDispatch;
        default:
            return nullptr;
    }
}

// Null until the first SetCurrentRoomHook, and while it is null every room event is dropped. It is
// a plain pointer without a lock.
ServerMessageDispatcher::CurrentRoomHook g_currentRoomHook = nullptr;

OpenedPayload Open(ServerServiceType type, const uint8_t* data, size_t size) {
    switch (type) {
        case ServerServiceType::Error:
            return {detail::VerifyPayload<fbs::networking::ErrorResponse>(data, size, "An error response")};
        case ServerServiceType::KeepAlive:
            return {
                detail::VerifyPayload<fbs::networking::socket::KeepAliveEvent>(data, size, "A keep-alive")};
        default:
            // Dereferences the lookup without a check, so callers must have passed the type
            // through IsRead first, as Read does.
            return ServiceFor(type)->Open(data, size);
    }
}

// Has to agree with Open: a type accepted here needs either its own case there or an entry in
// ServiceFor.
bool IsRead(ServerServiceType type) {
    return type == ServerServiceType::Error || type == ServerServiceType::KeepAlive ||
           ServiceFor(type) != nullptr;
}

std::string TypeName(ServerServiceType type) {
    const std::string_view name = EnumNameServerServiceType(type);
    // A value without a name in the schema is printed as its number, so error messages stay
    // readable.
    return name.empty() ? std::to_string(static_cast<int>(type)) : std::string(name);
}

// An absent room id equals only an absent instance id.
bool InCurrentRoom(const flatbuffers::String* roomId) {
    // Two kinds of absence are kept apart: a false result from the hook means no room at all,
    // while true with an empty id means a room that has no instance id. Only the second can match
    // an event without a room id.
    std::optional<std::string_view> instanceId;
    if (g_currentRoomHook == nullptr || !g_currentRoomHook(instanceId))
        return false;
    if (roomId == nullptr)
        return !instanceId.has_value();
    return instanceId.has_value() && roomId->string_view() == *instanceId;
}

}  // namespace

void ServerMessageDispatcher::SetCurrentRoomHook(CurrentRoomHook hook) {
    g_currentRoomHook = hook;
}

ReceivedServerMessage ServerMessageDispatcher::Read(const ServerFrame& frame) {
    return Read(frame.Message());
}

ReceivedServerMessage ServerMessageDispatcher::Read(GzipInflater& inflater,
                                                    std::span<const uint8_t> gzipMessage) {
    // The envelope is a local that ends with this call. Returning a message read from it works
    // because the overload below copies the id and payload it keeps.
    const auto envelope = VerifiedBuffer<fbs::networking::socket::ServerMessage>::Open(
        inflater.Inflate(gzipMessage), "A ServerMessage");
    return Read(*envelope.Root());
}

ReceivedServerMessage ServerMessageDispatcher::Read(const fbs::networking::socket::ServerMessage& envelope) {
    ReceivedServerMessage message;
    message._type = envelope.type();
    message._sequence = envelope.sequence();
    const auto* id = envelope.id();
    message._hasId = id != nullptr;
    // An ignored type returns without storage or root, and Dispatch recognises it by the null
    // root. Its payload is neither required nor verified.
    if (!IsRead(message._type))
        return message;

    const auto* payload = envelope.payload();
    if (payload == nullptr) {
        throw ProtocolException("A " + TypeName(message._type) + " message has no payload.");
    }
    // One block holds the payload, 8-aligned for its scalars, then the id.
    const size_t payloadWords = (payload->size() + 7) / 8;
    // The payload size is rounded up to whole words so that the id starts on a word boundary. A
    // payload of 13 bytes takes 2 words and puts the id at offset 16; an id of 5 bytes adds 1
    // word, making 3 in all.
    const size_t idSize = id != nullptr ? id->size() : 0;
    auto storage = std::make_shared_for_overwrite<uint64_t[]>(payloadWords + (idSize + 7) / 8);
    auto* bytes = reinterpret_cast<uint8_t*>(storage.get());
    std::memcpy(bytes, payload->data(), payload->size());
    if (id != nullptr) {
        std::memcpy(bytes + payloadWords * 8, id->data(), idSize);
        message._idOffset = static_cast<uint32_t>(payloadWords * 8);
        message._idSize = static_cast<uint32_t>(idSize);
    }

    // Verifies the copy, not the frame, because the pointers it returns are kept in the message
    // and must point into its own storage. A payload that fails throws here, before any message is
    // returned.
    const OpenedPayload opened = Open(message._type, bytes, payload->size());
    message._root = opened.Root;
    message._content = opened.Content;
    message._roomId = opened.RoomId;
    message._contentType = opened.ContentType;
    message._isRoomEvent = IsRoomEventTag(message._type, opened.ContentType);
    // Moving the shared pointer hands over ownership without moving the block, so the root,
    // content and room id pointers taken above stay valid.
    message._storage = std::move(storage);
    return message;
}

void ServerMessageDispatcher::Dispatch(const ReceivedServerMessage& message) {
    // A message that was never read (default-made, or of an ignored type)
    // holds nothing to raise.
    if (message._root == nullptr)
        return;
    const auto id = message.Id();
    switch (message._type) {
        case ServerServiceType::Error:
            detail::RaiseServerMessage<fbs::networking::ErrorResponse>(id, message._storage, message._root);
            return;
        case ServerServiceType::KeepAlive:
            detail::RaiseServerMessage<fbs::networking::socket::KeepAliveEvent>(id, message._storage,
                                                                                message._root);
            return;
        default:
            break;
    }
    const ServiceDispatch* service = ServiceFor(message._type);
    if (service == nullptr)
        return;
    // The handler is looked up before the room test, so a room event without a handler throws even
    // when it belongs to another room.
    const detail::RaiseFn raise = service->Members[message._contentType];
    if (raise == nullptr) {
        const std::string_view member = service->MemberName(message._contentType);
        throw base::NotImplementedException(
            "Server message '" + TypeName(message._type) + "." +
            (member.empty() ? std::to_string(message._contentType) : std::string(member)) + "` not handled");
    }
    // The room is judged now and not in Read, since the user may have entered or left a room in
    // between. This also comes before the table check, so an event for another room is dropped
    // quietly even if its table is missing.
    if (message._isRoomEvent && !InCurrentRoom(message._roomId))
        return;
    if (message._content == nullptr) {
        throw FlatBufferCheckException("A " + TypeName(message._type) + " message names member " +
                                       service->MemberName(message._contentType) + " without its table.");
    }
    // The storage goes along with the table pointer because the table lies inside it and is
    // readable only while the block lives.
    raise(id, message._storage, message._content);
}

void ServerMessageDispatcher::Dispatch(const ServerFrame& frame) {
    Dispatch(Read(frame));
}

const std::type_info* ServerMessageDispatcher::MemberTable(ServerServiceType type, uint8_t tag) {
    // Null means either that the type has no service tables, as with Error and KeepAlive, or that
    // the entry for this tag is itself null.
    const ServiceDispatch* service = ServiceFor(type);
    return service != nullptr ? service->Tables[tag] : nullptr;
}

}  // namespace ql
