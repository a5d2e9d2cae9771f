/*
 * Pairs currency amounts with the descriptors that name them, and keeps the wallet's balance
 * items. A fixed currency builds its descriptor from the enumeration value, while a custom one is
 * found by id through a descriptor provider, either in its cache at once or by an asynchronous
 * load. The lookups join a cost to its descriptor by matching the cost's CurrencyId with the
 * descriptor's Id, and the resulting pair produces the display strings. The wallet fills its fixed
 * slots on construction and adds custom items on demand, so a custom descriptor must already be
 * cached when its item is first requested.
 */
#include "model/items/Currencies.h"

#include <unordered_map>

#include "app/localization/Strings.h"
#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "core/Log.h"
#include "core/async/AsyncTask.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/ItemKinds.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// FlatBuffers gives a null pointer for an absent string field; it becomes an empty string here.
std::string Text(const flatbuffers::String* value) {
    return value ? value->str() : std::string();
}

// Callers get a reference, so the null pointer needs static storage; a reference to a local would
// dangle.
const std::shared_ptr<const ShopAttributes>& NoShopAttributes() {
    static const std::shared_ptr<const ShopAttributes> none;
    return none;
}

}  // namespace

// The kind is looked up before the body rejects CustomCurrency. A value outside the enumeration
// passes that check and ends with kind Unknown and an empty id and name.
CurrencyDescriptor::CurrencyDescriptor(CurrencyType currencyType)
    : _gameItemType(CurrencyTypeExtensions::ToGameItemType(currencyType)) {
    if (currencyType == CurrencyType::CustomCurrency)
        throw base::ArgumentException("currencyType must not be CustomCurrency",
                                      base::Parameter{"currencyType"});
    _id = CurrencyTypeExtensions::Name(currencyType);
    _name = _id;
}

// The wire flag is stored inverted: tradable false gives IsAccountBound() true and IsTradable()
// false.
CurrencyDescriptor::CurrencyDescriptor(std::string descriptorId,
                                       const fbs::item::CustomCurrencyDescriptor& raw)
    : _id(std::move(descriptorId)),
      _name(Text(raw.name())),
      _gameItemType(GameItemType::CustomCurrency),
      _description(Text(raw.description())),
      _isAccountBound(!raw.tradable()),
      _packUrl(Text(raw.pack_url())),
      _regularUrl(Text(raw.regular_url())),
      _thumbnailUrl(Text(raw.thumbnail_url())) {}

const std::shared_ptr<const ShopAttributes>& CurrencyDescriptor::GetShopAttributes() const {
    return NoShopAttributes();
}

CurrencyItem::CurrencyItem(const std::shared_ptr<const CurrencyDescriptor>& descriptor)
    : TypedItem(descriptor), _gameItemType(descriptor->ItemKind()), _customCurrencyId(descriptor->Id()) {}

// The base is given descriptorId without a move because the body may still need the string for
// _customCurrencyId.
CurrencyItem::CurrencyItem(std::string descriptorId, GameItemType gameItemType, int32_t amount)
    : TypedItem(descriptorId), _gameItemType(gameItemType) {
    if (gameItemType == GameItemType::CustomCurrency)
        _customCurrencyId = std::move(descriptorId);
    SetCount(amount);
}

bool CurrencyItem::IsAccountBound() const {
    return !IsCustomCurrency();
}

bool CurrencyItem::IsCustomCurrency() const {
    return _gameItemType == GameItemType::CustomCurrency;
}

CustomCurrency::CustomCurrency(const fbs::item::CustomCurrency& raw)
    : Id(Text(raw.id())), Amount(raw.amount()) {}

CurrencyCostDescriptor::CurrencyCostDescriptor(std::shared_ptr<const CurrencyCost> cost,
                                               std::shared_ptr<const CurrencyDescriptor> descriptor)
    : _cost(std::move(cost)), _descriptor(std::move(descriptor)) {}

// The kind is checked before the descriptor, so a kind that is no currency is reported even if the
// descriptor is wrong too. The cast gives null both for a null descriptor and for one of another
// class, so both end in the second exception.
std::shared_ptr<const CurrencyCostDescriptor> CurrencyCostDescriptor::FromGameItem(
    GameItemType type, int32_t amount, const DescriptorPtr& descriptor) {
    const auto currency = GameItemTypeExtensions::ToCurrencyType(type);
    if (!currency)
        throw base::ArgumentException("GameItemType " + GameItemTypeExtensions::Name(type) +
                                      " is not a currency");
    auto currencyDescriptor = std::dynamic_pointer_cast<const CurrencyDescriptor>(descriptor);
    if (!currencyDescriptor)
        throw base::ArgumentException("GameItem is missing currency descriptor");
    return std::make_shared<const CurrencyCostDescriptor>(
        std::make_shared<const CurrencyCost>(*currency, amount), std::move(currencyDescriptor));
}

// Only the cost is new; the descriptor is shared with this object, which stays unchanged.
std::shared_ptr<const CurrencyCostDescriptor> CurrencyCostDescriptor::MultipliedBy(int32_t multiplier) const {
    return std::make_shared<const CurrencyCostDescriptor>(_cost->MultipliedBy(multiplier), _descriptor);
}

// Fixed currencies take their name from the localized strings and do not use the descriptor, so it
// matters only for a custom currency. With Gold and amount 5, showAmount true formats num_gold for
// 5, and false gives the bare gold string.
std::string CurrencyCostDescriptor::DisplayName(bool showAmount) const {
    const double amount = _cost->Amount();
    switch (_cost->Type()) {
        case CurrencyType::Bubbles:
            return showAmount ? Strings::num_bubbles.FormatPlural(amount) : Strings::bubbles.ToString();
        case CurrencyType::Gold:
            return showAmount ? Strings::num_gold.FormatPlural(amount) : Strings::gold.ToString();
        case CurrencyType::Grab:
            return showAmount ? Strings::num_spin_tokens.FormatPlural(amount)
                              : Strings::spin_tokens.ToString();
        case CurrencyType::LuckyTokens:
            return showAmount ? Strings::num_lucky_tokens.FormatPlural(amount)
                              : Strings::lucky_tokens.ToString();
        case CurrencyType::PromoTokens:
            return showAmount ? Strings::num_promo_tokens.FormatPlural(amount)
                              : Strings::promo_tokens.ToString();
        case CurrencyType::RoomBoostTokens:
            return showAmount ? Strings::num_room_boost_tokens.FormatPlural(amount)
                              : Strings::room_boost_tokens.ToString();
        case CurrencyType::RoomVoiceTokens:
            return showAmount ? Strings::num_voice_tokens.FormatPlural(amount)
                              : Strings::voice_tokens.ToString();
        case CurrencyType::TesselCoins:
            return showAmount ? Strings::num_tessel_coins.FormatPlural(amount)
                              : Strings::tessel_coins.ToString();
        case CurrencyType::Cash:
            return showAmount ? Strings::cash_amount.FormatPlural(amount) : Strings::cash.ToString();
        case CurrencyType::CustomCurrency: {
            // Without a descriptor the name is empty, but the amount is still formatted when asked
            // for.
            const std::string name = _descriptor ? _descriptor->Name() : std::string();
            return showAmount ? Strings::amount_name.Format(_cost->Amount(), name) : name;
        }
        // Reached by Energy and by values outside the enumeration.
        default:
            return {};
    }
}

// Gold has a sentence of its own; the other currencies insert their name, without the amount, into
// a shared one.
std::string CurrencyCostDescriptor::NotEnoughString() const {
    if (_cost->Type() == CurrencyType::Gold)
        return Strings::not_enough_gold.ToString();
    return Strings::not_enough_currency.Format(DisplayName(false));
}

std::string CurrencyCostDescriptor::DoYouWantToBuyMoreString() const {
    if (_cost->Type() == CurrencyType::Gold)
        return Strings::do_you_want_to_buy_more.ToString();
    return Strings::do_you_want_to_buy_more_currency.Format(DisplayName(false));
}

bool CurrencyLookups::TryGetCurrency(const ICachedDescriptorProvider* provider,
                                     const std::shared_ptr<const CurrencyCost>& cost,
                                     std::shared_ptr<const CurrencyCostDescriptor>& descriptor) {
    // Cleared first, so the caller never keeps an earlier result when the lookup returns false.
    descriptor = nullptr;
    std::shared_ptr<const CurrencyDescriptor> currency;
    // The null test must come first, since the lookup dereferences cost for its id.
    if (!cost || !CachedDescriptorLookups::TryGetDescriptor(provider, cost->CurrencyId(), currency))
        return false;
    descriptor = std::make_shared<const CurrencyCostDescriptor>(cost, std::move(currency));
    return true;
}

std::shared_ptr<AsyncTask<CurrencyCostDescriptorList>> CurrencyLookups::LoadCurrencies(
    IDescriptorProvider& provider, std::vector<std::shared_ptr<const CurrencyCost>> currencies) {
    // The ids are copied out before the list is moved into the continuation below. The costs must
    // not be null; repeated currencies simply repeat their id.
    std::vector<std::string> ids;
    ids.reserve(currencies.size());
    for (const auto& cost : currencies)
        ids.push_back(cost->CurrencyId());
    return provider.LoadDescriptors(std::move(ids), &IsDescriptorOf<CurrencyDescriptor>)
        ->ThenReturn([currencies = std::move(currencies)](const DescriptorList& found) {
            // The first descriptor of each id wins.
            std::unordered_map<std::string, std::shared_ptr<const CurrencyDescriptor>> byId;
            // The cast skips null entries and descriptors of other classes. try_emplace leaves an
            // existing entry alone, which is what makes the first one win.
            for (const DescriptorPtr& descriptor : found)
                if (auto currency = std::dynamic_pointer_cast<const CurrencyDescriptor>(descriptor))
                    byId.try_emplace(currency->Id(), std::move(currency));
            CurrencyCostDescriptorList priced;
            priced.reserve(currencies.size());
            // Walking the costs rather than the descriptors keeps the caller's order and lets
            // several costs share one descriptor. For Gold 5, an unknown id and Gold 10, the
            // result is Gold 5 and Gold 10, so positions need not match the input.
            for (const auto& cost : currencies) {
                const auto it = byId.find(cost->CurrencyId());
                if (it == byId.end()) {
                    Log::Info("Missing custom currency descriptor for " +
                              cost->CustomCurrencyId().value_or(""));
                    continue;
                }
                priced.push_back(std::make_shared<const CurrencyCostDescriptor>(cost, it->second));
            }
            return priced;
        });
}

std::shared_ptr<AsyncTask<std::shared_ptr<const CurrencyCostDescriptor>>> CurrencyLookups::LoadCurrency(
    IDescriptorProvider& provider, std::shared_ptr<const CurrencyCost> cost) {
    // Copied before cost is moved away, because the continuation needs the id for its exception.
    const std::string currencyId = cost->CurrencyId();
    std::vector<std::shared_ptr<const CurrencyCost>> costs{std::move(cost)};
    return LoadCurrencies(provider, std::move(costs))
        ->ThenReturn([currencyId](const CurrencyCostDescriptorList& priced) {
            // One cost went in, so the list holds either one entry or none, the latter when its
            // descriptor was not found.
            if (priced.empty())
                throw MissingDescriptorException(currencyId);
            return priced.front();
        });
}

CurrencyWallet::CurrencyWallet() {
    Clear();
}

// The slot index is the numeric value of the currency. The CustomCurrency slot stays null because
// the CurrencyDescriptor constructor throws for that value; GetItem never reads this slot, as it
// sends custom currencies to the map.
void CurrencyWallet::Clear() {
    for (std::size_t i = 0; i < _regularCurrencies.size(); ++i) {
        const auto type = static_cast<CurrencyType>(i);
        _regularCurrencies[i] =
            type == CurrencyType::CustomCurrency
                ? nullptr
                : std::make_shared<CurrencyItem>(std::make_shared<const CurrencyDescriptor>(type));
    }
    _customCurrencies.clear();
}

std::shared_ptr<CurrencyItem> CurrencyWallet::GetItem(CurrencyType currencyType,
                                                      const std::optional<std::string>& customCurrencyId) {
    if (currencyType != CurrencyType::CustomCurrency) {
        const auto index = static_cast<std::size_t>(currencyType);
        // Guards against values cast from outside the enumeration: with 11 slots, 10 is the last
        // valid index and 11 throws.
        if (index >= _regularCurrencies.size())
            throw base::ArgumentOutOfRangeException(base::Parameter{"currencyType"});
        return _regularCurrencies[index];
    }
    // An empty id counts as no id, so it can never become a key in the map.
    if (!customCurrencyId || customCurrencyId->empty())
        throw base::ArgumentException(
            "CustomCurrency is not allowed for currencyType unless customCurrencyId is defined",
            base::Parameter{"currencyType"});
    if (const auto it = _customCurrencies.find(*customCurrencyId); it != _customCurrencies.end())
        return it->second;
    // The descriptor is fetched before anything is stored. If that throws, the map is unchanged
    // and a later call can succeed once the descriptor is cached. After the insertion, the same
    // item is returned for this id until Clear.
    auto item = std::make_shared<CurrencyItem>(GetCustomCurrencyDescriptor(*customCurrencyId));
    _customCurrencies.emplace(*customCurrencyId, item);
    return item;
}

// Reads the provider's cache only, so the descriptor must have been loaded earlier.
std::shared_ptr<const CurrencyDescriptor> CurrencyWallet::GetCustomCurrencyDescriptor(
    const std::string& customCurrencyId) const {
    std::shared_ptr<const CurrencyDescriptor> descriptor;
    if (!CachedDescriptorLookups::TryGetDescriptor(ItemDescriptorProvider().get(), customCurrencyId,
                                                   descriptor))
        throw MissingDescriptorException(customCurrencyId);
    return descriptor;
}

}  // namespace ql
