/*
 * Converts shop attributes and the small descriptor metadata around them between FlatBuffers
 * tables and immutable objects. The reading constructors copy the fields out of the table, and the
 * Serialize methods write strings, vectors and nested tables before the table that refers to them.
 * Metadata built without attributes falls back to the unknown ones, so its constructors do not
 * leave a null pointer.
 */
#include "model/items/ShopAttributes.h"

#include "app/constants/Constants.h"
#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/Item.h"
#include "protocol/Models_generated.h"

namespace ql {

// A cost object is made even when the table has none, while a missing sell price stays null. The
// tradable time is in whole seconds: 86400 becomes one day after the epoch.
ShopAttributes::ShopAttributes(const fbs::item::ShopAttributes& table)
    : _cost(std::make_shared<const CurrencyCost>(table.cost())),
      _sellPrice(table.sell_price() ? std::make_shared<const CurrencyCost>(table.sell_price()) : nullptr),
      _exclude(table.exclude()),
      _isTradable(table.tradable()),
      _becomesTradableAt(Constants::UnixEpoch + std::chrono::seconds(table.tradable_at())),
      _rarity(ItemRarityExtensions::FromFlatBuffer(table.rarity())) {
    if (const auto* tags = table.color_tags()) {
        _colorTags.reserve(tags->size());
        for (const auto tag : *tags)
            _colorTags.push_back(static_cast<ColorTag>(tag));
    }
}

ShopAttributes::ShopAttributes(CostPtr cost, CostPtr sellPrice, bool exclude, bool isTradable,
                               std::vector<ColorTag> colorTags, ItemRarity rarity)
    : _cost(std::move(cost)),
      _sellPrice(std::move(sellPrice)),
      _exclude(exclude),
      _isTradable(isTradable),
      _rarity(rarity),
      _colorTags(std::move(colorTags)) {}

std::shared_ptr<const ShopAttributes> ShopAttributes::Unknown() {
    return std::make_shared<const ShopAttributes>(nullptr, nullptr, false, false, std::vector<ColorTag>{},
                                                  ItemRarity::None);
}

flatbuffers::Offset<fbs::item::ShopAttributes> ShopAttributes::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // FlatBuffers does not allow another object to be built while a table is open, so costs and
    // tags are finished before the table builder is created. An offset of 0 stands for an absent
    // cost and is not added.
    const auto cost = _cost ? _cost->Serialize(builder) : 0;
    const auto sellPrice = _sellPrice ? _sellPrice->Serialize(builder) : 0;
    const auto tags = builder.CreateVector(_colorTags);
    fbs::item::ShopAttributesBuilder table(builder);
    // A null cost leaves the field out, so reading the table back gives a cost object where this
    // one had null.
    if (_cost)
        table.add_cost(cost);
    table.add_rarity(ItemRarityExtensions::ToFlatBuffer(_rarity));
    if (_sellPrice)
        table.add_sell_price(sellPrice);
    table.add_tradable(_isTradable);
    table.add_color_tags(tags);
    table.add_exclude(_exclude);
    return table.Finish();
}

DescriptorMetadata::DescriptorMetadata(std::string id, const fbs::item::DescriptorMetadata& table)
    : _id(std::move(id)), _name(table.name() ? table.name()->str() : std::string()) {
    // The message uses the member because the parameter was already moved from in the initializer
    // list.
    if (!table.shop_attributes())
        throw base::InvalidOperationException("Descriptor metadata of " + _id + " has no shop attributes.");
    _shopAttributes = std::make_shared<const ShopAttributes>(*table.shop_attributes());
}

DescriptorMetadata::DescriptorMetadata(std::string id, std::string name,
                                       std::shared_ptr<const ShopAttributes> shopAttributes)
    : _id(std::move(id)),
      _name(std::move(name)),
      _shopAttributes(shopAttributes ? std::move(shopAttributes) : ShopAttributes::Unknown()) {}

// Delegates to the constructor above, so an item with null attributes gets the unknown ones too.
DescriptorMetadata::DescriptorMetadata(const Item& item)
    : DescriptorMetadata(item.DescriptorId(), item.Name(), item.GetShopAttributes()) {}

flatbuffers::Offset<fbs::item::DescriptorMetadata> DescriptorMetadata::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // An empty name is still written as a string, so the field is present for the check below.
    const auto name = builder.CreateString(_name);
    // The constructors leave no null here, but an object that was moved from has one.
    const auto attributes =
        (_shopAttributes ? _shopAttributes : ShopAttributes::Unknown())->Serialize(builder);
    const auto table = fbs::item::CreateDescriptorMetadata(builder, name, attributes);
    // The server requires both; the schema leaves them unmarked so that the
    // tables it sends verify without them, so the check is made here.
    builder.Required(table, fbs::item::DescriptorMetadata::VT_NAME);
    builder.Required(table, fbs::item::DescriptorMetadata::VT_SHOP_ATTRIBUTES);
    return table;
}

}  // namespace ql
