/*
 * Makes a gift pack's descriptor and item from a game item's fields alone, handing the new
 * descriptor to the provider's cache through the item's base constructor.
 */
#include "model/items/GiftPack.h"

#include <algorithm>
#include <cctype>

#include "model/items/GameItem.h"

namespace ql {

namespace {

std::string Upper(std::string text) {
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

GiftPackDescriptor::GiftPackDescriptor(const GameItem& gameItem)
    : _id(gameItem.Id), _name(Upper(gameItem.Id)), _rarity(gameItem.Rarity), _isTradable(gameItem.IsTradable()) {}

const std::shared_ptr<const ShopAttributes>& GiftPackDescriptor::GetShopAttributes() const {
    // Callers get a reference, so the null pointer needs static lifetime.
    static const std::shared_ptr<const ShopAttributes> none;
    return none;
}

GiftPackItem::GiftPackItem(const GameItem& gameItem)
    : TypedItem(std::make_shared<const GiftPackDescriptor>(gameItem)),
      _metadata(gameItem.Metadata),
      _isAccountBound(gameItem.IsAccountBound) {}

}  // namespace ql
