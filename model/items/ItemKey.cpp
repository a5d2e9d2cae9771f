/*
 * Reduces game items, currencies, costs and inventory items to the same four parts: id, kind,
 * stack id and binding. Of goes through the four-part constructor and a cost through the currency
 * one, so the rules for a currency's id and binding stand in one place. Equality compares the four
 * parts, and Hash folds in the same four, which lets keys serve in hashed containers.
 */
#include "model/items/ItemKey.h"

#include <functional>

#include "model/items/CurrencyCost.h"
#include "model/items/GameItem.h"
#include "model/items/Item.h"
#include "model/items/ItemMetaData.h"
#include "model/items/PetInfo.h"
#include "protocol/Models_generated.h"

namespace ql {

ItemKey::ItemKey(std::optional<ItemType> type, std::optional<std::string> id, bool accountBound,
                 std::optional<std::string> stackId)
    : _id(std::move(id)),
      _type(type),
      _stackId(stackId ? std::move(*stackId) : std::string()),
      _isAccountBound(accountBound) {}

ItemKey::ItemKey(const GameItem& gameItem)
    : _id(gameItem.Id),
      _type(InventoryExtensions::ToItemType(gameItem.Type)),
      _isAccountBound(GameItemTypeExtensions::IsSimpleCurrency(gameItem.Type) || gameItem.IsAccountBound) {
    // A pet takes its stack id from PetInfo alone and leaves before the metadata is looked at.
    // Without PetInfo the stack id stays empty.
    if (gameItem.Type == GameItemType::Pet) {
        if (gameItem.PetInfo)
            _stackId = gameItem.PetInfo->StackId();
        return;
    }
    if (gameItem.Metadata)
        if (const std::string* stack = gameItem.Metadata->StackId())
            _stackId = *stack;
}

ItemKey::ItemKey(CurrencyType currencyType, std::optional<std::string> customCurrencyId)
    : _type(ItemType::Currency), _isAccountBound(currencyType != CurrencyType::CustomCurrency) {
    // The id passed in counts only for a custom currency, and if it is missing there the key has
    // no id. For Gold it is ignored and the id becomes the enumeration's name.
    if (currencyType == CurrencyType::CustomCurrency)
        _id = std::move(customCurrencyId);
    else
        _id = fbs::item::EnumNameCurrencyType(currencyType);
}

ItemKey::ItemKey(const CurrencyCost& cost) : ItemKey(cost.Type(), cost.CustomCurrencyId()) {}

ItemKey ItemKey::Of(const Item& item) {
    const std::string* stack = item.StackId();
    return ItemKey(item.Type(), item.DescriptorId(), item.IsAccountBound(),
                   stack ? std::optional<std::string>(*stack) : std::nullopt);
}

std::string ItemKey::TypeName(ItemType type) {
    switch (type) {
        case ItemType::Clothing:
            return "Clothing";
        case ItemType::Emote:
            return "Emote";
        case ItemType::NFT:
            return "NFT";
        case ItemType::Pet:
            return "Pet";
        case ItemType::Furniture:
            return "Furniture";
        case ItemType::Currency:
            return "Currency";
        case ItemType::Collectible:
            return "Collectible";
        case ItemType::ProfileBackground:
            return "ProfileBackground";
        case ItemType::Container:
            return "Container";
        case ItemType::GiftPack:
            return "GiftPack";
    }
    return {};
}

// Missing parts print as nothing, so a tradable key with neither id nor kind gives " ()".
std::string ItemKey::ToString() const {
    std::string text = _isAccountBound ? "@" : "";
    text += _id.value_or(std::string());
    if (!_stackId.empty())
        text += "-" + _stackId;
    text += " (" + (_type ? TypeName(*_type) : std::string()) + ")";
    return text;
}

std::size_t ItemKey::Hash() const {
    // A missing id starts from a fixed value instead of the hash of an empty string, since the two
    // are unequal keys.
    std::size_t hash = _id ? std::hash<std::string>{}(*_id) : 0x9e3779b9u;
    const auto mix = [&hash](std::size_t value) {
        hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    };
    // The shift by one keeps a missing kind, mixed in as 0, apart from Clothing, whose value 0 is
    // mixed in as 1.
    mix(_type ? static_cast<std::size_t>(*_type) + 1 : 0);
    mix(std::hash<std::string>{}(_stackId));
    mix(_isAccountBound ? 1 : 0);
    return hash;
}

}  // namespace ql
