#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace ql {

class GameItem;
class Item;

// The collectibles the user holds for live events, by descriptor id. The
// inventory counts, finds and removes collectibles here rather than in its
// own entries.
//
// Threading: main thread only.
class BackpackManager final : public Module<BackpackManager>, public IModule {
public:
    BackpackManager();
    ~BackpackManager() override;

    // The game item as a collectible item; its amount is added to the held
    // collectible of that id, or it is stored when there is none. Raises
    // BackpackUpdated and returns the new item (not the held one).
    std::shared_ptr<Item> AddCollectibleGameItem(const GameItem& gameItem);
    // Lowers the held collectible by amount (never below 0) and returns it;
    // null when none is held. Raises BackpackUpdated when one was held.
    std::shared_ptr<Item> ConsumeCollectibleAmount(const std::string& itemId, int32_t amount);
    // 0 when none is held.
    int32_t GetOwnedCount(const std::string& itemId) const;
    // Null when none is held.
    std::shared_ptr<Item> GetCollectibleItem(const std::string& itemId) const;

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    std::unordered_map<std::string, std::shared_ptr<Item>> _collectibles;
};

}  // namespace ql
