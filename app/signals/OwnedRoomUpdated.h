#pragma once

#include <memory>

namespace ql {

class WorldInfo;

// Signal payload: a user-owned room changed.
struct OwnedRoomUpdated {
    std::shared_ptr<ql::WorldInfo> WorldInfo;
};

}  // namespace ql
