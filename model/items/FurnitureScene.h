#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

namespace fbs::geometry {
enum class IsoDirection : int8_t;
}

namespace fbs::furniture {
struct FurnitureAction;
enum class FurnitureVWAction : uint8_t;
enum class FurnitureDesignAction : int8_t;
enum class CollisionAction : int8_t;
}  // namespace fbs::furniture

namespace ql {

using IsoDirection = fbs::geometry::IsoDirection;

// One state of a piece as seen from one direction. The render data fills
// what the descriptor says; the room scene adds the drawn parts when it
// loads the piece's asset.
struct FurnitureState {
    std::string Name;
    bool IsActive = false;
    IsoDirection Direction{};
    engine::Vector3 Bounds;
    // Seconds.
    float CycleDuration = 0;
};

// A place where an avatar sits or stands on a piece in one of its states.
struct FurnitureAnchor {
    std::shared_ptr<FurnitureState> State;
    int32_t Index = 0;
    engine::Vector3 Position;
    std::string AvatarState;
    IsoDirection AvatarDirection{};
};

// What a piece offers: to visitors (VirtualWorld), to room designers and on
// collision, each in the wire's order.
struct FurnitureAction {
    explicit FurnitureAction(const fbs::furniture::FurnitureAction& table);

    std::vector<fbs::furniture::FurnitureVWAction> VirtualWorld;
    std::vector<fbs::furniture::FurnitureDesignAction> Design;
    std::vector<fbs::furniture::CollisionAction> Collision;
};

}  // namespace ql
