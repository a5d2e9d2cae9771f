#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/items/ItemRarity.h"

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::item {
struct ShopAttributes;
struct DescriptorMetadata;
enum class ColorTag : int8_t;
}  // namespace fbs::item

namespace ql {

class CurrencyCost;
class Item;
using ColorTag = fbs::item::ColorTag;

// How the shop treats a described item. Immutable; shared by shared_ptr.
class ShopAttributes {
public:
    using CostPtr = std::shared_ptr<const CurrencyCost>;

    // A table without a cost costs 0 Gold; without a sell price the item
    // cannot be sold. TradableAt counts from the Unix epoch.
    explicit ShopAttributes(const fbs::item::ShopAttributes& table);
    // BecomesTradableAt stays the zero time point.
    ShopAttributes(CostPtr cost, CostPtr sellPrice, bool exclude, bool isTradable,
                   std::vector<ColorTag> colorTags, ItemRarity rarity);

    // A new value on every call: no cost, no sell price, rarity None.
    static std::shared_ptr<const ShopAttributes> Unknown();

    const CostPtr& Cost() const { return _cost; }
    const CostPtr& SellPrice() const { return _sellPrice; }
    bool Exclude() const { return _exclude; }
    bool IsTradable() const { return _isTradable; }
    std::chrono::sys_seconds BecomesTradableAt() const { return _becomesTradableAt; }
    ItemRarity Rarity() const { return _rarity; }
    const std::vector<ColorTag>& ColorTags() const { return _colorTags; }

    // Cost, rarity, sell price, tradable, colour tags and exclude; every
    // other field at its zero value, TradableAt among them.
    flatbuffers::Offset<fbs::item::ShopAttributes> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

private:
    CostPtr _cost;
    CostPtr _sellPrice;
    bool _exclude = false;
    bool _isTradable = false;
    std::chrono::sys_seconds _becomesTradableAt{};
    ItemRarity _rarity = ItemRarity::None;
    std::vector<ColorTag> _colorTags;
};

// The minimal form of a descriptor: id, name and shop attributes.
class DescriptorMetadata {
public:
    // The table's shop attributes must be present: InvalidOperationException
    // otherwise.
    DescriptorMetadata(std::string id, const fbs::item::DescriptorMetadata& table);
    // Null attributes become the unknown ones.
    DescriptorMetadata(std::string id, std::string name,
                       std::shared_ptr<const ShopAttributes> shopAttributes);
    // The item's descriptor id, name and shop attributes.
    explicit DescriptorMetadata(const Item& item);

    const std::string& Id() const { return _id; }
    const std::string& Name() const { return _name; }
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const { return _shopAttributes; }

    flatbuffers::Offset<fbs::item::DescriptorMetadata> Serialize(
        flatbuffers::FlatBufferBuilder& builder) const;

private:
    std::string _id;
    std::string _name;
    std::shared_ptr<const ShopAttributes> _shopAttributes;
};

}  // namespace ql
