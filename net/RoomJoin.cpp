/*
 * Keeps the current room in one file-wide value and lends it to the dispatcher through a hook. A
 * join goes through SendAsync, then Enter once the room is built; Leave clears the value.
 */
#include "net/RoomJoin.h"

#include <exception>

#include "net/ServerMessageDispatcher.h"
#include "net/SessionSend.h"
#include "protocol/Room_generated.h"

namespace ql {

namespace room = fbs::networking::socket::room;

namespace {

struct CurrentRoom {
    bool InRoom = false;
    std::optional<std::string> InstanceId;
};

CurrentRoom g_room;

bool ReportCurrentRoom(std::optional<std::string_view>& instanceId) {
    if (!g_room.InRoom)
        return false;
    // The view points into g_room, so it holds only until Enter or Leave changes the room.
    instanceId = g_room.InstanceId ? std::optional<std::string_view>(*g_room.InstanceId) : std::nullopt;
    return true;
}

}  // namespace

base::Task<TableView<room::iso::ConnectRoomResponse>> RoomJoin::SendAsync(
    std::shared_ptr<Session> session, std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
    flatbuffers::Offset<room::ConnectRoomRequest> request) {
    ServerMessageDispatcher::SetCurrentRoomHook(&ReportCurrentRoom);
    // Paused before the request goes out, so no room event can slip in between sending and the
    // answer.
    session->PauseRoomEvents();
    std::exception_ptr failure;
    TableView<room::iso::ConnectRoomResponse> answer;
    try {
        answer = co_await session->SendAsync<room::ConnectRoomRequest, room::iso::ConnectRoomResponse>(
            std::move(ctx), std::move(fbb), request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        session->ResumeRoomEvents();
        std::rethrow_exception(failure);
    }
    co_return answer;
}

void RoomJoin::Enter(Session& session, std::optional<std::string> instanceId) {
    ServerMessageDispatcher::SetCurrentRoomHook(&ReportCurrentRoom);
    // The room is recorded before the events resume, because the dispatcher compares them with
    // this value.
    g_room.InRoom = true;
    g_room.InstanceId = std::move(instanceId);
    session.ResumeRoomEvents();
}

void RoomJoin::Leave(Session& session, std::string_view roomId) {
    g_room = CurrentRoom{};
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    // CreateString copies the id into the builder, so the caller's view need not outlive this
    // call.
    const auto event = room::CreateLeaveCurrentRoomEvent(*fbb, fbb->CreateString(roomId));
    session.Send(std::move(fbb), event, fbs::networking::socket::ClientServiceType::Room);
}

bool RoomJoin::InRoom() {
    return g_room.InRoom;
}

}  // namespace ql
