#pragma once

#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Task.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/ServerMessage.h"

namespace fbs::networking::socket::room {
struct ConnectRoomRequest;
namespace iso {
struct ConnectRoomResponse;
}
}  // namespace fbs::networking::socket::room

namespace ql {

class AsyncContext;
class Session;

// The room the user is in, as the dispatcher judges room events against it,
// and the join that leads there. A join holds the session's room events
// from the moment it is sent until the room is entered, so that nothing of
// the new room is applied before the room is built and nothing of the old
// one after it; the events held meanwhile are then judged against the room
// entered. Main thread only.
class RoomJoin {
public:
    // Holds the room events, sends the join under the room service and waits
    // for the iso-room service's ConnectRoomResponse with the request's
    // envelope id. The events stay held after the answer, until Enter; a
    // join that fails (an error response, a timeout, a cancelled context)
    // releases them and leaves the current room as it was. A refusal for
    // want of an administrator override fails with
    // RequiresAdminOverrideException, after which the caller may retry with
    // AdminAccessOverride set.
    static base::Task<TableView<fbs::networking::socket::room::iso::ConnectRoomResponse>> SendAsync(
        std::shared_ptr<Session> session, std::shared_ptr<AsyncContext> ctx, PooledBuilder fbb,
        flatbuffers::Offset<fbs::networking::socket::room::ConnectRoomRequest> request);

    // The room is built: its instance id (none for a room without one)
    // becomes the current room's, and the held events flow.
    static void Enter(Session& session, std::optional<std::string> instanceId);

    // Tells the server that the user leaves room `roomId` (the room's id,
    // not its instance id) without waiting, under the room service, the one
    // of the two services carrying LeaveCurrentRoomEvent that the client
    // uses; dropped when the session is not connected. No room is current
    // any more: every room event is dropped from here on.
    static void Leave(Session& session, std::string_view roomId);

    static bool InRoom();
};

}  // namespace ql
