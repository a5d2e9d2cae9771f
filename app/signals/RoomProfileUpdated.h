#pragma once

#include <memory>

namespace ql {

class RoomProfile;

// Signal payload: a room's profile changed.
struct RoomProfileUpdated {
    std::shared_ptr<ql::RoomProfile> RoomProfile;
};

}  // namespace ql
