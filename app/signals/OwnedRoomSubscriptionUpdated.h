#pragma once

#include <memory>

namespace ql {

class WorldInfo;

// Signal payload: the subscription of a user-owned room was renewed or cancelled;
// WorldInfo is the room's new information.
struct OwnedRoomSubscriptionUpdated {
    std::shared_ptr<ql::WorldInfo> WorldInfo;
};

}  // namespace ql
