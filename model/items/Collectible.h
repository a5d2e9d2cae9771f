#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/items/IItemDescriptor.h"
#include "model/items/Item.h"

namespace fbs::events {
struct Collectible;
}

namespace ql {

class GameItem;
class ItemMetaData;

// An event-bound collectible: what it is, whatever the user holds of it.
class CollectibleDescriptor final : public IItemDescriptor {
public:
    explicit CollectibleDescriptor(const fbs::events::Collectible& fbs);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Collectible; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override { return ItemRarity::None; }
    bool IsTradable() const override;
    // Null when the table has none.
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override { return _shopAttributes; }

    const std::string& ImageUrl() const { return _imageUrl; }
    const std::string& LargeImageUrl() const { return _largeImageUrl; }

private:
    std::string _id;
    std::string _name;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
    std::string _imageUrl;
    std::string _largeImageUrl;
};

// An amount of one collectible. OwnedAmount, not the item count, is what the
// user holds; the event backpack adds to it and takes from it.
class CollectibleItem final : public TypedItem<CollectibleDescriptor> {
public:
    // Account-bound, with its pictures and its party-time bonus; caches its
    // descriptor.
    explicit CollectibleItem(const fbs::events::Collectible& fbs);
    // The game item's descriptor must be a cached collectible descriptor:
    // InvalidOperationException "GameItem: {id} of type: {kind} is not a
    // collectible" otherwise. No pictures, subtitle or bonus.
    explicit CollectibleItem(const GameItem& gameItem);

    ItemType Type() const override { return ItemType::Collectible; }
    bool IsAccountBound() const override { return _isAccountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }
    // Null for an item made from a game item.
    const std::string* ImageUrl() const override { return _imageUrl.empty() ? nullptr : &_imageUrl; }

    const std::string& Id() const { return _id; }
    int32_t OwnedAmount() const { return _ownedAmount; }
    const std::string& LargeImageUrl() const { return _largeImageUrl; }
    const std::string& Subtitle() const { return _subtitle; }
    uint16_t SuperBoostDuration() const { return _superBoostDuration; }
    // A fraction: 0.25 for 25 percent.
    float SuperBoostBonus() const { return _superBoostBonus; }

    // Negative amounts consume. Saturates instead of wrapping.
    void AddAmount(int32_t amount);

private:
    std::string _id;
    bool _isAccountBound = false;
    std::shared_ptr<const ItemMetaData> _metadata;
    int32_t _ownedAmount = 0;
    std::string _imageUrl;
    std::string _largeImageUrl;
    std::string _subtitle;
    uint16_t _superBoostDuration = 0;
    float _superBoostBonus = 0;
};

}  // namespace ql
