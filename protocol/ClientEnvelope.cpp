/*
 * Builds outgoing client messages in pooled FlatBuffers builders and returns each as a
 * ClientRequest. Create takes content bytes that are already finished, copies them into a
 * ClientMessage as a byte vector and finishes that buffer itself. KeepAlive and LeaveCurrentRoom
 * write only an event table and pass the unfinished builder to
 * ClientContentExtensions::ToClientRequest, which yields the request.
 */
#include "protocol/ClientEnvelope.h"

#include <string>

#include "core/content/ObjectId.h"
#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Room_generated.h"

namespace ql {

using fbs::networking::socket::ClientServiceType;
namespace room = fbs::networking::socket::room;

ClientRequest ClientEnvelope::Create(ClientServiceType type, std::span<const uint8_t> contentBuffer,
                                     std::type_index payloadType) {
    auto builder = FlatBufferBuilderPool::Get();
    // One text serves twice: CreateString copies it into the buffer, and only afterwards is it
    // moved into the result, so both hold the same id.
    std::string id = ObjectId::GenerateNewId().ToString();
    // The payload first, then the id, then the table: the order the server's
    // own writers use.
    const auto payload = builder->CreateVector(contentBuffer.data(), contentBuffer.size());
    const auto idOffset = builder->CreateString(id);
    const auto message = fbs::networking::socket::CreateClientMessage(*builder, idOffset, type, payload);
    builder->Finish(message);
    auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    return ClientRequest{std::move(bytes), std::move(id), type, payloadType};
}

ClientRequest ClientEnvelope::KeepAlive(std::optional<std::string_view> roomId, bool spectating,
                                        std::optional<std::string_view> instanceId) {
    auto builder = FlatBufferBuilderPool::Get();
    // A null offset leaves the field out of the table, while a present but empty id is still
    // written as an empty string.
    const auto roomIdOffset = roomId ? builder->CreateString(roomId->data(), roomId->size())
                                     : flatbuffers::Offset<flatbuffers::String>();
    const auto instanceIdOffset = instanceId ? builder->CreateString(instanceId->data(), instanceId->size())
                                             : flatbuffers::Offset<flatbuffers::String>();
    const auto event =
        fbs::networking::socket::CreateKeepAliveEvent(*builder, roomIdOffset, spectating, instanceIdOffset);
    return ClientContentExtensions::ToClientRequest(event, builder);
}

ClientRequest ClientEnvelope::LeaveCurrentRoom(ClientServiceType type, std::string_view roomId) {
    auto builder = FlatBufferBuilderPool::Get();
    // The string is an argument, so it is complete before the event table is started; FlatBuffers
    // cannot write a string inside an open table.
    const auto event = room::CreateLeaveCurrentRoomEvent(*builder, builder->CreateString(roomId));
    return ClientContentExtensions::ToClientRequest(event, type, builder);
}

}  // namespace ql
