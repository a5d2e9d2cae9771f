#pragma once

#include <memory>
#include <string>

#include "model/items/IItemDescriptor.h"
#include "model/items/Item.h"

namespace ql {

class GameItem;

// A pack the server names only by id: the client makes its descriptor up
// from the game item.
class GiftPackDescriptor final : public IItemDescriptor {
public:
    // Named by the id in capitals.
    explicit GiftPackDescriptor(const GameItem& gameItem);

    ItemDescriptorType Type() const override { return ItemDescriptorType::GiftPack; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override { return _rarity; }
    bool IsTradable() const override { return _isTradable; }
    // Always null.
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override;

private:
    std::string _id;
    std::string _name;
    ItemRarity _rarity = ItemRarity::None;
    bool _isTradable = false;
};

class GiftPackItem final : public TypedItem<GiftPackDescriptor> {
public:
    // The count is not taken from the game item.
    explicit GiftPackItem(const GameItem& gameItem);

    ItemType Type() const override { return ItemType::GiftPack; }
    bool IsAccountBound() const override { return _isAccountBound; }
    const ItemMetaData* Metadata() const override { return _metadata.get(); }

private:
    std::shared_ptr<const ItemMetaData> _metadata;
    bool _isAccountBound = false;
};

}  // namespace ql
