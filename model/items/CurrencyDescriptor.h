#pragma once

#include <memory>
#include <string>

#include "model/items/CurrencyCost.h"
#include "model/items/IItemDescriptor.h"

namespace fbs::item {
struct CustomCurrencyDescriptor;
}  // namespace fbs::item

namespace ql {

// The descriptor of a currency: one of the ten fixed ones, known without
// asking the server, or a custom currency the server defines.
class CurrencyDescriptor : public IItemDescriptor {
public:
    // A fixed currency, its id and name the value's name ("Gold");
    // ArgumentException for CustomCurrency.
    explicit CurrencyDescriptor(CurrencyType currencyType);
    // A custom currency; descriptorId is the union member's id.
    CurrencyDescriptor(std::string descriptorId, const fbs::item::CustomCurrencyDescriptor& raw);

    ItemDescriptorType Type() const override { return ItemDescriptorType::Currency; }
    const std::string& Id() const override { return _id; }
    const std::string& Name() const override { return _name; }
    ItemRarity Rarity() const override { return ItemRarity::None; }
    bool IsTradable() const override { return !_isAccountBound; }
    const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override;

    GameItemType ItemKind() const { return _gameItemType; }
    const std::string& Description() const { return _description; }
    bool IsLocal() const { return false; }
    // A custom currency that may not be traded; fixed currencies: false.
    bool IsAccountBound() const { return _isAccountBound; }
    const std::string& PackUrl() const { return _packUrl; }
    const std::string& RegularUrl() const { return _regularUrl; }
    const std::string& ThumbnailUrl() const { return _thumbnailUrl; }

private:
    std::string _id;
    std::string _name;
    GameItemType _gameItemType;
    std::string _description;
    bool _isAccountBound = false;
    std::string _packUrl;
    std::string _regularUrl;
    std::string _thumbnailUrl;
};

}  // namespace ql
