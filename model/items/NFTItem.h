#pragma once

#include <memory>
#include <string>

#include "model/items/Item.h"

namespace fbs::clothing {
struct NFTOutfit;
}

namespace ql {

class Outfit;

// A whole outfit owned as one token: the name and picture the closet lists.
// It has no shop data and is never traded.
class NFTDescriptor final : public IItemDescriptor {
public:
    NFTDescriptor(std::string id, std::string name, std::string previewUrl);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Unknown; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override { return ItemRarity::None; }
    bool IsTradable() const override { return false; }
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override;
    const std::string& PreviewUrl() const { return _previewUrl; }

private:
    std::string _id;
    std::string _name;
    std::string _previewUrl;
};

// An owned token outfit: always one, starred and account-bound.
class NFTItem final : public TypedItem<NFTDescriptor> {
public:
    // Puts the outfit's descriptor into the descriptor cache, so that it is
    // found by id without asking the server.
    NFTItem(const fbs::clothing::NFTOutfit& outfit, std::shared_ptr<Outfit> clothing);

    ItemType Type() const override { return ItemType::NFT; }
    bool IsAccountBound() const override { return true; }
    const ItemMetaData* Metadata() const override { return nullptr; }

    const std::shared_ptr<Outfit>& GetOutfit() const { return _outfit; }
    const std::string& Description() const { return _description; }

private:
    std::shared_ptr<Outfit> _outfit;
    std::string _description;
};

}  // namespace ql
