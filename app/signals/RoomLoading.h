#pragma once

#include <memory>

#include "app/commands/RoomAddress.h"

namespace ql {

class LoadingInfo;

// Signal payload: a room started loading.
struct RoomLoading {
    std::shared_ptr<RoomAddress> Address;
    std::shared_ptr<ql::LoadingInfo> LoadingInfo;
    bool ShowLoadingScreen = false;
};

}  // namespace ql
