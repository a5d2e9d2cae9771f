#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace ql {

class GameItem;
class ShopAttributes;

// What the inventory knows of a game item: when the user's copy came.
class GameItemExtensions {
public:
    static constexpr int NewlyAcquiredThresholdInMin = 5;

    // The acquisition time of the held furniture, emote or clothing item
    // under the game item's key; none for other kinds, for items not held
    // and without a loaded inventory.
    static std::optional<std::chrono::system_clock::time_point> GetAcquiredAt(const GameItem& item);
    // Held exactly as many times as the game item brings, acquired less
    // than NewlyAcquiredThresholdInMin minutes before now.
    static bool IsNewlyAcquired(const GameItem& item,
                                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // How the shop treats the item: its descriptor's attributes for the
    // described kinds (an error is logged when the descriptor is not
    // cached), the held collectible's for a collectible; null otherwise.
    static std::shared_ptr<const ShopAttributes> GetShopAttributes(const GameItem& item);
};

}  // namespace ql
