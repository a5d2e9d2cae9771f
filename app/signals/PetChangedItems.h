#pragma once

#include <memory>

namespace ql {

class CharacterInventoryItem;

// Signal payload: a pet put an item on or took it off.
struct PetChangedItems {
    bool Equipped = false;
    std::shared_ptr<CharacterInventoryItem> Item;
};

}  // namespace ql
