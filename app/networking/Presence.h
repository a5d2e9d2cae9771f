#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/commands/RoomAddress.h"

namespace ql {

// Where the signed-in user is, as the session's keep-alive tells the
// server: the current room's address (published by the room layer) and
// whether the local user exists and spectates (published by the user
// model). Writers on the main thread install a new snapshot; the session's
// reader thread takes the whole snapshot at once, so it never sees a room
// id of one room with the instance id of another.
class Presence {
public:
    struct Snapshot {
        std::optional<ql::RoomAddress> RoomAddress;
        bool HasLocalUser = false;
        bool LocalUserSpectating = false;
    };

    // Never null.
    static std::shared_ptr<const Snapshot> Current();
    static void SetCurrentRoomAddress(std::optional<ql::RoomAddress> address);
    static void SetLocalUser(bool exists, bool spectating);
    static void Reset();
};

}  // namespace ql
