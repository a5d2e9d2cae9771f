#pragma once

#include <optional>
#include <string>

#include "app/signals/ObjectFavoriteType.h"

namespace ql {

// Signal payload: a room or world was added to or removed from the favourites.
struct ItemFavoritedStatusChanged {
    bool IsFavorited = false;
    std::optional<std::string> ItemId;
    ObjectFavoriteType ItemType = ObjectFavoriteType::Room;
};

}  // namespace ql
