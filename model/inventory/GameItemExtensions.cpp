/*
 * Answers questions about a game item from the user's held copy or the item's descriptor. The
 * acquisition time comes from an inventory lookup typed by item kind and feeds the test for newly
 * acquired items; shop attributes come from the descriptor or, for collectibles, from the
 * backpack. No state is kept here: the managers are looked up on each call.
 */
#include "model/inventory/GameItemExtensions.h"

#include "core/Log.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingItem.h"
#include "model/items/EmoteItem.h"
#include "model/items/FurnitureItem.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "model/items/ItemKinds.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"
#include "social/events/BackpackManager.h"

namespace ql {

namespace {

// AcquiredAt is read through T, so the switch in GetAcquiredAt must pair each item kind with its
// own class.
template <class T>
std::optional<std::chrono::system_clock::time_point> AcquiredAtOf(const InventoryManager& inventory,
                                                                  const GameItem& item) {
    std::shared_ptr<T> held;
    if (!inventory.TryGetItem(item, held))
        return std::nullopt;
    return held->AcquiredAt();
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> GameItemExtensions::GetAcquiredAt(const GameItem& item) {
    const auto inventory = InventoryManager::Instance();
    if (!inventory)
        return std::nullopt;
    switch (item.Type) {
        case GameItemType::Furniture:
            return AcquiredAtOf<FurnitureItem>(*inventory, item);
        case GameItemType::Emote:
            return AcquiredAtOf<EmoteItem>(*inventory, item);
        case GameItemType::Clothing:
            return AcquiredAtOf<ClothingItem>(*inventory, item);
        default:
            return std::nullopt;
    }
}

bool GameItemExtensions::IsNewlyAcquired(const GameItem& item, std::chrono::system_clock::time_point now) {
    const auto acquiredAt = GetAcquiredAt(item);
    if (!acquiredAt)
        return false;
    // Needs no null check: GetAcquiredAt gives a time only when the inventory instance exists.
    const auto inventory = InventoryManager::Instance();
    // The count test rules out a top-up of an older stack: an item bringing 2 passes with 2 held
    // and fails with 5. A copy that came at 12:00:00 is new through 12:04:59 and no longer at
    // 12:05:00.
    return inventory->GetItemCount(item) == item.Amount &&
           now < *acquiredAt + std::chrono::minutes(NewlyAcquiredThresholdInMin);
}

std::shared_ptr<const ShopAttributes> GameItemExtensions::GetShopAttributes(const GameItem& item) {
    switch (item.Type) {
        case GameItemType::Clothing:
        case GameItemType::Emote:
        case GameItemType::Furniture:
        case GameItemType::Pet:
        case GameItemType::ProfileBackground:
        case GameItemType::Container: {
            const auto descriptor = item.Descriptor();
            if (!descriptor) {
                Log::Error("Missing descriptor for item " + item.Id + " of type " +
                           GameItemTypeExtensions::AnalyticsName(item.Type));
                return nullptr;
            }
            return descriptor->GetShopAttributes();
        }
        case GameItemType::Collectible: {
            // Collectibles are looked up in the backpack, so one the user does not hold has no
            // attributes here, unlike the kinds above, which need just a descriptor.
            const auto backpack = BackpackManager::Instance();
            const auto held = backpack ? backpack->GetCollectibleItem(item.Id) : nullptr;
            return held ? held->GetShopAttributes() : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace ql
