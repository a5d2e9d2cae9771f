#include "model/inventory/GameItemExtensions.h"

#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingItem.h"
#include "model/items/EmoteItem.h"
#include "model/items/FurnitureItem.h"
#include "model/items/GameItem.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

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
    const auto inventory = InventoryManager::Instance();
    return inventory->GetItemCount(item) == item.Amount &&
           now < *acquiredAt + std::chrono::minutes(NewlyAcquiredThresholdInMin);
}

}  // namespace ql
