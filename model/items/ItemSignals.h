#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/items/GameItem.h"

namespace fbs::networking::socket::notification {
enum class InventoryChangeSource : uint8_t;
}

namespace ql {

class ContainerItem;

using InventoryChangeSource = fbs::networking::socket::notification::InventoryChangeSource;

// The tab of the my-items screen a picked item belongs to.
enum class MyItemsType : int32_t {
    Clothing = 0,
    Furniture = 1,
    Emotes = 2,
    Pets = 3,
    Misc = 4,
    NFT = 5,
    Backgrounds = 6
};

// Signal payload: the inventory changed; handlers read it again.
struct InventoryUpdated {};

// Signal payload: an inventory change event brought items. Raised also when
// the event does not change the inventory, so handlers must not assume the
// inventory holds them.
struct RewardReceived {
    RewardReceived(std::vector<GameItem> items, InventoryChangeSource changeSource)
        : Items(std::move(items)), ChangeSource(changeSource) {}

    std::vector<GameItem> Items;
    InventoryChangeSource ChangeSource;
};

// Signal payload: the server confirmed that an item was discarded.
struct ItemDeleted {
    explicit ItemDeleted(GameItem item) : Item(std::move(item)) {}

    GameItem Item;
};

// Signal payload: an item was added to (IsAdd) or taken out of a multiple
// selection on the my-items screens.
struct MultiplePickerItemSelectionUpdate {
    MultiplePickerItemSelectionUpdate(GameItem item, MyItemsType itemType, bool isAdd, int32_t itemIndex)
        : Item(std::move(item)), ItemType(itemType), IsAdd(isAdd), ItemIndex(itemIndex) {}

    GameItem Item;
    MyItemsType ItemType;
    bool IsAdd;
    int32_t ItemIndex;
};

// Signal payload: the amount of an item offered in a user-made prize draw
// was saved or removed.
struct UserGrabItemQuantityUpdate {
    UserGrabItemQuantityUpdate(GameItem item, int32_t newAmount)
        : Item(std::move(item)), NewAmount(newAmount) {}

    GameItem Item;
    int32_t NewAmount;
};

// Signal payload: the selected items go into a user-made prize draw.
struct AddToGrab {
    explicit AddToGrab(std::vector<GameItem> items) : Items(std::move(items)) {}

    std::vector<GameItem> Items;
};

// Signal payload: an item's pinned state changed on the server.
struct ShowcaseItemPinnedStatusChange {
    explicit ShowcaseItemPinnedStatusChange(GameItem item) : item(std::move(item)) {}

    GameItem item;
};

// Signal payload: the server accepted a pet's new name.
struct PetRenamed {
    PetRenamed(std::string stackId, std::string newName, GameItem renamedItem)
        : StackId(std::move(stackId)), NewName(std::move(newName)), RenamedItem(std::move(renamedItem)) {}

    std::string StackId;
    std::string NewName;
    GameItem RenamedItem;
};

// Signal payload: a hatchable container was opened.
struct ContainerHatched {
    ContainerHatched(std::shared_ptr<ContainerItem> container, GameItem hatchedItem)
        : Container(std::move(container)), HatchedItem(std::move(hatchedItem)) {}

    std::shared_ptr<ContainerItem> Container;
    GameItem HatchedItem;
};

}  // namespace ql
