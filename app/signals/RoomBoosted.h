#pragma once

#include <memory>

namespace ql {

class RoomBoost;

// Signal payload: the room was boosted.
struct RoomBoosted {
    std::shared_ptr<ql::RoomBoost> RoomBoost;
};

}  // namespace ql
