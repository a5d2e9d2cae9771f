#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/CurrencyCost.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorProviders.h"
#include "model/items/Item.h"

namespace fbs::item {
struct CustomCurrency;
}  // namespace fbs::item

namespace ql {

// A balance of one currency; the balance is the item's count.
class CurrencyItem : public TypedItem<CurrencyDescriptor> {
public:
    // CustomCurrencyId is the descriptor's id, also for a fixed currency.
    explicit CurrencyItem(const std::shared_ptr<const CurrencyDescriptor>& descriptor);
    // An item received as a game item: the descriptor must be cached
    // (MissingDescriptorException otherwise); the custom id is kept only for
    // a custom currency.
    CurrencyItem(std::string descriptorId, GameItemType gameItemType, int32_t amount);

    ItemType Type() const override { return ItemType::Currency; }
    // Every currency but a custom one.
    bool IsAccountBound() const override;
    const ItemMetaData* Metadata() const override { return nullptr; }
    GameItemType ToGameItemType() const override { return _gameItemType; }

    GameItemType ItemKind() const { return _gameItemType; }
    const std::optional<std::string>& CustomCurrencyId() const { return _customCurrencyId; }
    bool IsCustomCurrency() const;

private:
    GameItemType _gameItemType;
    std::optional<std::string> _customCurrencyId;
};

// A balance of one custom currency as the wallet record carries it.
struct CustomCurrency {
    CustomCurrency(std::string id, int32_t amount) : Id(std::move(id)), Amount(amount) {}
    explicit CustomCurrency(const fbs::item::CustomCurrency& raw);

    std::string Id;
    int32_t Amount = 0;
};

// A cost with the descriptor of its currency, so that screens can name it.
class CurrencyCostDescriptor {
public:
    CurrencyCostDescriptor(std::shared_ptr<const CurrencyCost> cost,
                           std::shared_ptr<const CurrencyDescriptor> descriptor);
    // A currency received as a game item of this kind, amount and
    // descriptor: ArgumentException "GameItemType {0} is not a currency" for
    // another kind, "GameItem is missing currency descriptor" when the
    // descriptor is not a currency's. The cost keeps no custom id.
    static std::shared_ptr<const CurrencyCostDescriptor> FromGameItem(GameItemType type, int32_t amount,
                                                                      const DescriptorPtr& descriptor);

    const std::shared_ptr<const CurrencyCost>& Cost() const { return _cost; }
    const std::shared_ptr<const CurrencyDescriptor>& Descriptor() const { return _descriptor; }

    std::shared_ptr<const CurrencyCostDescriptor> MultipliedBy(int32_t multiplier) const;
    // The currency's name, with the amount when showAmount; empty for Energy.
    std::string DisplayName(bool showAmount) const;
    std::string NotEnoughString() const;
    std::string DoYouWantToBuyMoreString() const;

private:
    std::shared_ptr<const CurrencyCost> _cost;
    std::shared_ptr<const CurrencyDescriptor> _descriptor;
};

using CurrencyCostDescriptorList = std::vector<std::shared_ptr<const CurrencyCostDescriptor>>;

class CurrencyLookups {
public:
    // The cost's currency from the cache, without a server request.
    static bool TryGetCurrency(const ICachedDescriptorProvider* provider,
                               const std::shared_ptr<const CurrencyCost>& cost,
                               std::shared_ptr<const CurrencyCostDescriptor>& descriptor);
    // Every cost with its currency, in cost order; a cost whose currency the
    // server does not know is left out with one information line.
    static std::shared_ptr<AsyncTask<CurrencyCostDescriptorList>> LoadCurrencies(
        IDescriptorProvider& provider, std::vector<std::shared_ptr<const CurrencyCost>> currencies);
    // The task fails with MissingDescriptorException of the cost's currency
    // id when the server does not know it.
    static std::shared_ptr<AsyncTask<std::shared_ptr<const CurrencyCostDescriptor>>> LoadCurrency(
        IDescriptorProvider& provider, std::shared_ptr<const CurrencyCost> cost);
};

// One balance item per currency, for the inventory that owns the wallet and
// alone calls it (no locking).
class CurrencyWallet {
public:
    // Needs the descriptor provider registered: the fixed currency items
    // put their descriptors into its cache.
    CurrencyWallet();

    // New fixed-currency items of count 0 and no custom ones; a holder of an
    // old item keeps an object that no longer receives balances.
    void Clear();
    // The fixed item (the id is ignored), or the custom currency's item,
    // made on first use. ArgumentException for CustomCurrency without an id;
    // MissingDescriptorException when its descriptor is not cached.
    std::shared_ptr<CurrencyItem> GetItem(CurrencyType currencyType,
                                          const std::optional<std::string>& customCurrencyId);
    std::shared_ptr<const CurrencyDescriptor> GetCustomCurrencyDescriptor(
        const std::string& customCurrencyId) const;

private:
    std::array<std::shared_ptr<CurrencyItem>, 11> _regularCurrencies;
    std::map<std::string, std::shared_ptr<CurrencyItem>> _customCurrencies;
};

}  // namespace ql
