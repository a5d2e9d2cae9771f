#include "social/events/BackpackManager.h"

#include <limits>

#include "base/Task.h"
#include "core/Signal.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "social/events/BackpackUpdated.h"

namespace ql {

namespace {

// Counts are signed 32-bit; a sum past the top holds at the top instead of
// wrapping to a negative count that the clamp would turn into none.
int32_t Saturate(int64_t sum) {
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

}  // namespace

BackpackManager::BackpackManager() = default;
BackpackManager::~BackpackManager() = default;

std::shared_ptr<Item> BackpackManager::AddCollectibleGameItem(const GameItem& gameItem) {
    std::shared_ptr<Item> item = gameItem.ToItem(true);
    // The backpack counts in the item's count, whatever the item kind keeps
    // of the amount besides.
    item->SetCount(gameItem.Amount);
    auto [it, added] = _collectibles.try_emplace(gameItem.Id, item);
    if (!added)
        it->second->SetCount(Saturate(static_cast<int64_t>(it->second->Count()) + item->Count()));
    Signal<>::Dispatch(BackpackUpdated{});
    return item;
}

std::shared_ptr<Item> BackpackManager::ConsumeCollectibleAmount(const std::string& itemId, int32_t amount) {
    const auto it = _collectibles.find(itemId);
    if (it == _collectibles.end())
        return nullptr;
    it->second->SetCount(Saturate(static_cast<int64_t>(it->second->Count()) - amount));
    Signal<>::Dispatch(BackpackUpdated{});
    return it->second;
}

int32_t BackpackManager::GetOwnedCount(const std::string& itemId) const {
    const auto it = _collectibles.find(itemId);
    return it == _collectibles.end() ? 0 : it->second->Count();
}

std::shared_ptr<Item> BackpackManager::GetCollectibleItem(const std::string& itemId) const {
    const auto it = _collectibles.find(itemId);
    return it == _collectibles.end() ? nullptr : it->second;
}

base::Task<> BackpackManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _collectibles.clear();
    co_return;
}

void BackpackManager::Unload() {}

}  // namespace ql
