#pragma once

#include <cstdint>

namespace ql {

// What kind of place a favourite is.
enum class ObjectFavoriteType : std::int32_t { Room = 0, World = 1, OwnedRoom = 2 };

}  // namespace ql
