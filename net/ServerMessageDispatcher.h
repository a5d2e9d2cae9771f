#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>

#include "net/ReceivedServerMessage.h"

namespace ql {

class GzipInflater;
class ServerFrame;

// Raises every server message as the typed signal of its content:
// Signal<ServerMessage<T>> for the member table T of the service's content
// union (ServerMessage<ErrorResponse> and ServerMessage<KeepAliveEvent> for
// the two types without one). The choice by service and by tag is a lookup
// in constant tables; a member whose signal has no listener costs the
// listener test and allocates nothing.
//
// Room events of the room and iso-room services pass the room test first:
// they are dropped, without a trace, when the room layer reports no current
// room or one whose instance id differs from the content's room id.
// Responses of those services skip the test.
//
// Threads: Read runs on the socket's reader thread and reads only its
// frame; Dispatch and the room hook belong to the main thread, and
// listeners run inside Dispatch, in the order they were added.
class ServerMessageDispatcher {
public:
    // How the room layer reports the room the user is in: false when there
    // is none or its scene object is gone; otherwise true, with the room's
    // instance id (none when the room has none).
    using CurrentRoomHook = bool (*)(std::optional<std::string_view>& instanceId);

    // Installs the room layer's hook; null removes it. Without a hook there
    // is no current room, so every room event is dropped.
    static void SetCurrentRoomHook(CurrentRoomHook hook);

    // Copies the frame's payload and verifies it as its service's root;
    // LegacyJSON, DrawRoom, WerewolvesRoom, JSON and unknown types are not
    // read. Throws ProtocolException for a payload that is missing or is no
    // valid buffer of that root.
    static ReceivedServerMessage Read(const ServerFrame& frame);
    // The same straight from the connection's inflater, whose cap applies:
    // the envelope is verified where it was inflated and only its id and
    // payload are copied out, so the inflater is free for the next message
    // at once. Throws ProtocolException for bytes that are no gzip stream
    // of a valid ServerMessage.
    static ReceivedServerMessage Read(GzipInflater& inflater, std::span<const uint8_t> gzipMessage);

    // Raises at most one signal. A tag that names no member of its
    // service's union throws NotImplementedException "Server message
    // '<service>.<member or number>` not handled"; a member tag without its
    // table throws FlatBufferCheckException; a listener's exception stops
    // that dispatch and leaves here. Ignored types return at once.
    static void Dispatch(const ReceivedServerMessage& message);

    // Read and Dispatch in one call, on the main thread.
    static void Dispatch(const ServerFrame& frame);

    // The table type that member `tag` of service `type` carries, whose
    // ServerMessage signal Dispatch raises; null for a tag without member
    // and for the services without a content union. Any thread.
    static const std::type_info* MemberTable(fbs::networking::socket::ServerServiceType type, uint8_t tag);

private:
    static ReceivedServerMessage Read(const fbs::networking::socket::ServerMessage& envelope);
};

}  // namespace ql
