#pragma once

#include <memory>

namespace ql {

class Furniture;

// Signal payload: an avatar ran into a furniture item.
struct AvatarCollisionEvent {
    std::shared_ptr<ql::Furniture> Furniture;
};

}  // namespace ql
