/*
 * Turns the wire form of a shop collection into model objects and answers what the screens ask of
 * them. Construction runs from the top down: the collection builds its sections, a section its
 * offers, and an offer its rewards and optional purchase limit. An absent wire vector leaves the
 * matching list empty. Offers sit behind shared pointers, so a later change to their stock or
 * purchase counters shows up in whatever the collection computes from them afterwards. The hint
 * rules for collections and sections close the file.
 */
#include "model/items/shop/ItemCollection.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/localization/Strings.h"
#include "model/inventory/GameItemExtensions.h"
#include "model/items/ShopAttributes.h"
#include "model/users/User.h"
#include "net/FlatBufferExtensions.h"
#include "protocol/Models_generated.h"

namespace ql::Shop {

namespace {

// FlatBuffers hands out null for an absent string. It becomes an empty string here, so absent and
// empty look alike afterwards, and the fallbacks further down test only for empty.
std::string Text(const flatbuffers::String* value) {
    return value ? value->str() : std::string();
}

const base::DateTime UnixEpoch(1970, 1, 1, 0, 0, 0, base::DateTimeKind::Utc);

// A date-time holds the years 1 to 9999; a reset time the server puts
// outside them reads as the nearest end rather than overflowing.
base::DateTime FromUnixSeconds(int64_t seconds) {
    constexpr int64_t first = -62'135'596'800;  // 0001-01-01 00:00:00
    constexpr int64_t last = 253'402'300'799;   // 9999-12-31 23:59:59
    // The clamp has to come before the multiplication by ticks, which could overflow on a raw
    // 64-bit value. For example, 300'000'000'000 is held at 253'402'300'799, while 0 passes
    // through and gives the epoch itself.
    const int64_t held = seconds < first ? first : (seconds > last ? last : seconds);
    // Whole ticks: a double would round the far dates.
    return base::DateTime(UnixEpoch.Ticks() + held * base::DateTime::TicksPerSecond, base::DateTimeKind::Utc);
}

}  // namespace

MaxPurchasableConfiguration::MaxPurchasableConfiguration(const fbs::shop::MaxPurchasableConfiguration& fbs)
    : _maxPurchasablePerPeriod(fbs.max_purchasable_per_period()),
      _period(fbs.max_purchasable_period()),
      _purchasesRemaining(fbs.purchases_remaining()),
      _resetsAt(FromUnixSeconds(fbs.resets_at())) {}

void MaxPurchasableConfiguration::UpdateRemainingPurchasesAllowed(int itemsPurchased) {
    if (itemsPurchased <= 0)
        return;
    // The early return above makes this cast sound: a negative count would turn into a huge
    // unsigned one and use up the whole limit.
    const auto bought = static_cast<uint32_t>(itemsPurchased);
    // Compares before subtracting because the counts are unsigned. With 3 remaining, buying 2
    // leaves 1 and buying 5 leaves 0, where a plain subtraction would wrap to 4294967294.
    _purchasesRemaining = bought >= _purchasesRemaining ? 0 : _purchasesRemaining - bought;
}

LocalizedString MaxPurchasableConfiguration::NoteString() const {
    switch (_period) {
        case MaxPurchasePeriod::Day:
            return Strings::shop_limit_note_days;
        case MaxPurchasePeriod::Month:
            return Strings::shop_limit_note_months;
        case MaxPurchasePeriod::Lifetime:
            return Strings::shop_limit_note_lifetime;
        // A period without a case here gets the empty note instead of an error, so the offer can
        // still be shown.
        default:
            return Strings::empty;
    }
}

std::string MaxPurchasableConfiguration::FormattedNoteString() const {
    // Both counts come from 16-bit wire fields and only go down.
    return NoteString().Format(static_cast<int>(_purchasesRemaining),
                               static_cast<int>(_maxPurchasablePerPeriod));
}

ItemCollectionSectionOffer::ItemCollectionSectionOffer(const fbs::shop::ItemCollectionSectionOffer& offer)
    : _title(Text(offer.title())),
      _description(Text(offer.description())),
      _cost(offer.cost() ? std::make_shared<const CurrencyCost>(offer.cost()) : nullptr),
      _strikeThroughAmount(offer.strikethrough_amount()),
      _pctOff(offer.pct_off()),
      _isTradable(offer.is_tradable()),
      _imageUrl(Text(offer.image_url())),
      _largeImageUrl(Text(offer.large_image_url())) {
    if (const auto* rewards = offer.rewards()) {
        _rewards.reserve(rewards->size());
        for (const auto* reward : *rewards)
            _rewards.emplace_back(*reward, false);
    }
    _limitedStockRemaining = offer.limited_stock_remaining();
    _limitedStockTotal = offer.limited_stock_total();
    _isUnlimitedStock = offer.unlimited_stock();
    // Stays unset when the wire has no limit. That differs from a limit with 0 purchases
    // remaining: the first allows buying, the second forbids it.
    if (const auto* limit = offer.max_purchasable_configuration())
        _maxPurchasableConfiguration.emplace(*limit);
}

std::string ItemCollectionSectionOffer::Title() const {
    // The test for empty rewards also guards the call to front() below, which is undefined on an
    // empty vector.
    if (!_title.empty() || _rewards.empty())
        return _title;
    const GameItem& first = _rewards.front();
    // Five of a reward without rarity ask for the name with its amount; a single one, or five of a
    // reward that has a rarity, ask for the name alone.
    return first.DisplayName(first.Amount > 1 && first.Rarity == ItemRarity::None);
}

ItemCollectionSectionOffer::CostPtr ItemCollectionSectionOffer::Cost() const {
    if (_cost || _rewards.empty())
        return _cost;
    // Looked up on each call and not stored, so the fallback price follows whatever the shop
    // attributes give at that moment. A reward without attributes leaves the offer without a
    // price.
    const auto attributes = GameItemExtensions::GetShopAttributes(_rewards.front());
    return attributes ? attributes->Cost() : nullptr;
}

// A result of 0 is ambiguous: either the limit is used up or there is no limit. Callers that
// decide whether to sell need HasLimitedPurchasingPeriod or CollectionOfferItem::CanPurchaseMore
// as well.
uint32_t ItemCollectionSectionOffer::PurchasesRemaining() const {
    return _maxPurchasableConfiguration ? _maxPurchasableConfiguration->PurchasesRemaining() : 0;
}

void ItemCollectionSectionOffer::UpdateRemainingPurchasesAllowed(int itemsPurchased) {
    if (_maxPurchasableConfiguration)
        _maxPurchasableConfiguration->UpdateRemainingPurchasesAllowed(itemsPurchased);
}

ItemCollectionSection::ItemCollectionSection(const fbs::shop::ItemCollectionSection& section)
    : _description(Text(section.description())) {
    if (const auto* offers = section.offers()) {
        _offers.reserve(offers->size());
        for (const auto* offer : *offers)
            _offers.push_back(std::make_shared<ItemCollectionSectionOffer>(*offer));
    }
    _iconUrl = Text(section.icon_url());
    _forCrew = section.for_crew();
    _title = Text(section.title());
}

ItemCollection::ItemCollection(const fbs::shop::ItemCollection& itemCollection)
    : _id(Text(itemCollection.id())),
      _title(Text(itemCollection.title())),
      _bannerImageUrl(Text(itemCollection.banner_image_url())) {
    if (const auto* badges = itemCollection.badges()) {
        _badges.reserve(badges->size());
        for (const auto badge : *badges)
            _badges.push_back(ShopBadgeExtensions::FromFlatBuffer(badge));
    }
    if (const auto* wallet = itemCollection.wallet_currencies()) {
        _walletCurrencies.reserve(wallet->size());
        for (const auto* currency : *wallet)
            _walletCurrencies.emplace_back(currency);
    }
    if (const auto* sections = itemCollection.sections()) {
        _sections.reserve(sections->size());
        for (const auto* section : *sections)
            _sections.emplace_back(*section);
    }
    // The clock is read once so that both times share one base. With starts_in 60 and expires_in
    // 3600 the window is exactly 3540 seconds long; two readings could shift it.
    const base::DateTime now = User::Now();
    _startTime = now.AddSeconds(itemCollection.starts_in());
    _hasExpiration = itemCollection.has_expiration();
    _expirationTime = now.AddSeconds(itemCollection.expires_in());
    _numFreePurchases = itemCollection.num_free_purchases();
    if (const auto* color = itemCollection.background_color())
        _backgroundColor = FlatBufferExtensions::ToEngine(*color);
    _primaryImageUrl = Text(itemCollection.primary_image_url());
    _secondaryImageUrl = Text(itemCollection.secondary_image_url());
    _explanation = Text(itemCollection.explanation());
    _saleType = itemCollection.limited_sale();
}

bool ItemCollection::HasBadge(ShopBadge badge) const {
    return std::find(_badges.begin(), _badges.end(), badge) != _badges.end();
}

uint32_t ItemCollection::CalculatedLimitedStock() const {
    // Summed in 64 bits so that the cap below can work. Two offers with 3'000'000'000 left add up
    // to 6'000'000'000 and read as 4'294'967'295; a 32-bit sum would have wrapped to
    // 1'705'032'704.
    uint64_t total = 0;
    for (const auto& section : _sections)
        for (const auto& offer : section.Offers())
            if (!offer->IsUnlimitedStock())
                total += offer->LimitedStockRemaining();
    constexpr uint64_t largest = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(total < largest ? total : largest);
}

// Asks the limit itself, because the offer's own PurchasesRemaining gives 0 without a limit and
// would block such offers. Stock plays no part here: a sold-out item can still return true. Offer
// must not be null.
bool CollectionOfferItem::CanPurchaseMore() const {
    const auto& limit = Offer->MaxPurchasableConfiguration();
    return !limit || limit->PurchasesRemaining() != 0;
}

// The two limited sale types give a hint even without an explanation. The explanation goes in as
// the prelocalized text, which the view prefers, so the fixed string shows only when the
// explanation is empty. Other sale types have no fixed string to fall back on and need an
// explanation to get a hint.
std::optional<Hint> Hint::Instantiate(const ItemCollection& collection) {
    switch (collection.SaleType()) {
        case LimitedSaleType::LimitedTimeItem:
            return Hint(Strings::limited_time_sale_explanation, collection.Explanation(), UssIconHint, {});
        case LimitedSaleType::LimitedStockItem:
            return Hint(Strings::limited_stock_sale_explanation, collection.Explanation(), UssIconFire, {});
        default:
            if (collection.Explanation().empty())
                return std::nullopt;
            return Hint(std::nullopt, collection.Explanation(), UssIconHint, {});
    }
}

std::optional<Hint> Hint::Instantiate(const ItemCollectionSection& section) {
    // Tested first, so a crew section has its hint even with a title or without a description; the
    // fixed string then stands in for the missing description.
    if (section.ForCrew())
        return Hint(Strings::help_your_crew_by_sending_event_item, section.Description(), UssIconCrewHeart,
                    section.IconUrl());
    // A section with both title and description shows the description in its header, and a hint
    // would repeat it.
    if (section.Description().empty() || !section.Title().empty())
        return std::nullopt;
    return Hint(std::nullopt, section.Description(), UssIconHint, section.IconUrl());
}

}  // namespace ql::Shop
