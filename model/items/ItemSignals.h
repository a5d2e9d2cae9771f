#pragma once

#include <cstdint>
#include <vector>

#include "model/items/GameItem.h"

namespace fbs::networking::socket::notification {
enum class InventoryChangeSource : uint8_t;
}

namespace ql {

// Signal payload: the inventory changed; a listener rereads it.
struct InventoryUpdated {};

// Signal payload: the server granted or took items, whether or not the
// inventory was updated with them.
struct RewardReceived {
    std::vector<GameItem> Items;
    fbs::networking::socket::notification::InventoryChangeSource ChangeSource{};
};

}  // namespace ql
