#pragma once

#include <algorithm>

#include "engine/math/Vector3Int.h"

namespace ql::engine {

// An integer box by a position and a size that may be negative; minimum
// and maximum per axis over both ends. Exact equality.
struct BoundsInt {
    Vector3Int position;
    Vector3Int size;

    constexpr BoundsInt() = default;
    constexpr BoundsInt(const Vector3Int& position_, const Vector3Int& size_)
        : position(position_), size(size_) {}

    constexpr Vector3Int Min() const {
        return {std::min(position.x, position.x + size.x), std::min(position.y, position.y + size.y),
                std::min(position.z, position.z + size.z)};
    }
    constexpr Vector3Int Max() const {
        return {std::max(position.x, position.x + size.x), std::max(position.y, position.y + size.y),
                std::max(position.z, position.z + size.z)};
    }

    friend constexpr bool operator==(const BoundsInt&, const BoundsInt&) = default;
};

}  // namespace ql::engine
