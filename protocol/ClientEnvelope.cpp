#include "protocol/ClientEnvelope.h"

#include <string>

#include "base/Exceptions.h"
#include "core/content/ObjectId.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Room_generated.h"

namespace ql {

using fbs::networking::socket::ClientServiceType;
namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;

ClientRequest ClientEnvelope::Create(ClientServiceType type, std::span<const uint8_t> contentBuffer,
                                     std::type_index payloadType) {
    auto builder = FlatBufferBuilderPool::Get();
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
    const auto roomIdOffset = roomId ? builder->CreateString(roomId->data(), roomId->size())
                                     : flatbuffers::Offset<flatbuffers::String>();
    const auto instanceIdOffset = instanceId ? builder->CreateString(instanceId->data(), instanceId->size())
                                             : flatbuffers::Offset<flatbuffers::String>();
    const auto event =
        fbs::networking::socket::CreateKeepAliveEvent(*builder, roomIdOffset, spectating, instanceIdOffset);
    const auto content =
        room::CreateClientContent(*builder, room::AnyClientContent::socket_KeepAliveEvent, event.Union());
    builder->Finish(content);
    const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    return Create(ClientServiceType::Room, bytes, typeid(room::ClientContent));
}

ClientRequest ClientEnvelope::LeaveCurrentRoom(ClientServiceType type) {
    if (type != ClientServiceType::Room && type != ClientServiceType::IsoRoom) {
        throw base::ArgumentException(std::string("LeaveCurrentRoomEvent cannot be sent under the ") +
                                      fbs::networking::socket::EnumNameClientServiceType(type) + " service.");
    }
    auto builder = FlatBufferBuilderPool::Get();
    const auto event = room::CreateLeaveCurrentRoomEvent(*builder);
    if (type == ClientServiceType::Room) {
        builder->Finish(room::CreateClientContent(*builder, room::AnyClientContent::LeaveCurrentRoomEvent,
                                                  event.Union()));
        const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
        return Create(type, bytes, typeid(room::ClientContent));
    }
    builder->Finish(
        iso::CreateClientContent(*builder, iso::AnyClientContent::room_LeaveCurrentRoomEvent, event.Union()));
    const auto bytes = FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
    return Create(type, bytes, typeid(iso::ClientContent));
}

}  // namespace ql
