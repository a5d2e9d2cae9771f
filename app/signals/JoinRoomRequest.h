#pragma once

#include <memory>

#include "app/commands/RoomAddress.h"

namespace ql {

class LoadingInfo;

// Signal payload: ask the shell to join a room.
struct JoinRoomRequest {
    std::shared_ptr<RoomAddress> Address;
    bool SuppressInviting = false;
    bool HideLoadingScreen = false;
    std::shared_ptr<ql::LoadingInfo> LoadingInfo;
};

}  // namespace ql
