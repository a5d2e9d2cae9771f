#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/localization/LocalizedString.h"
#include "base/DateTime.h"
#include "engine/math/Color.h"
#include "model/items/CurrencyCost.h"
#include "model/items/GameItem.h"
#include "model/items/shop/Hint.h"
#include "model/items/shop/ShopBadge.h"

namespace fbs::shop {
struct ItemCollection;
struct ItemCollectionSection;
struct ItemCollectionSectionOffer;
struct MaxPurchasableConfiguration;
enum class LimitedSaleType : uint8_t;
enum class MaxPurchasePeriod : uint8_t;
}  // namespace fbs::shop

namespace ql::Shop {

using LimitedSaleType = fbs::shop::LimitedSaleType;
using MaxPurchasePeriod = fbs::shop::MaxPurchasePeriod;

// How often one user may buy an offer. PurchasesRemaining follows the
// user's own purchases while the collection is on screen; the server sends
// renewed counts with the next collection, so ResetsAt is only shown.
class MaxPurchasableConfiguration {
public:
    explicit MaxPurchasableConfiguration(const fbs::shop::MaxPurchasableConfiguration& fbs);

    uint32_t MaxPurchasablePerPeriod() const { return _maxPurchasablePerPeriod; }
    MaxPurchasePeriod Period() const { return _period; }
    uint32_t PurchasesRemaining() const { return _purchasesRemaining; }
    // UTC.
    const base::DateTime& ResetsAt() const { return _resetsAt; }

    // Lowers the count by the units just bought; it stops at 0, since the
    // screen cannot have bought more than the server allowed, and a count
    // below 1 buys nothing.
    void UpdateRemainingPurchasesAllowed(int itemsPurchased);

    // "2 of 5 left this month": the period's note with the remaining
    // purchases and the per-period maximum.
    std::string FormattedNoteString() const;

private:
    LocalizedString NoteString() const;

    uint32_t _maxPurchasablePerPeriod = 0;
    MaxPurchasePeriod _period{};
    uint32_t _purchasesRemaining = 0;
    base::DateTime _resetsAt;
};

// One bundle of rewards for a price. Sections share their offers with the
// lists that show them, so stock and purchase updates made through either
// are seen by both.
class ItemCollectionSectionOffer {
public:
    using CostPtr = std::shared_ptr<const CurrencyCost>;

    explicit ItemCollectionSectionOffer(const fbs::shop::ItemCollectionSectionOffer& offer);

    // The offer's own title, else the first reward's name (with its amount
    // when that is above 1 and the reward has no rarity); empty when there
    // is neither.
    std::string Title() const;
    const std::string& Description() const { return _description; }
    // The offer's own price, else what the shop asks for the first reward;
    // null when there is neither.
    CostPtr Cost() const;
    uint32_t StrikeThroughAmount() const { return _strikeThroughAmount; }
    uint32_t PctOff() const { return _pctOff; }
    bool IsTradable() const { return _isTradable; }
    const std::string& ImageUrl() const { return _imageUrl; }
    const std::string& LargeImageUrl() const { return _largeImageUrl; }
    const std::vector<GameItem>& Rewards() const { return _rewards; }
    uint32_t LimitedStockRemaining() const { return _limitedStockRemaining; }
    uint32_t LimitedStockTotal() const { return _limitedStockTotal; }
    bool IsUnlimitedStock() const { return _isUnlimitedStock; }
    const std::optional<Shop::MaxPurchasableConfiguration>& MaxPurchasableConfiguration() const {
        return _maxPurchasableConfiguration;
    }

    // The limit's remaining purchases; 0 without a limit.
    uint32_t PurchasesRemaining() const;
    bool HasLimitedPurchasingPeriod() const { return _maxPurchasableConfiguration.has_value(); }
    bool HasNoRewards() const { return _rewards.empty(); }
    bool HasMultipleRewards() const { return _rewards.size() > 1; }

    void UpdateRemainingStock(uint32_t stock) { _limitedStockRemaining = stock; }
    // Passed to the limit; nothing happens without one.
    void UpdateRemainingPurchasesAllowed(int itemsPurchased);

private:
    std::string _title;
    std::string _description;
    CostPtr _cost;
    uint32_t _strikeThroughAmount = 0;
    uint32_t _pctOff = 0;
    bool _isTradable = false;
    std::string _imageUrl;
    std::string _largeImageUrl;
    std::vector<GameItem> _rewards;
    uint32_t _limitedStockRemaining = 0;
    uint32_t _limitedStockTotal = 0;
    bool _isUnlimitedStock = false;
    std::optional<Shop::MaxPurchasableConfiguration> _maxPurchasableConfiguration;
};

using OfferPtr = std::shared_ptr<ItemCollectionSectionOffer>;

// A group of offers, shown under a header (title and description), a hint
// (a description alone, or any crew section) or neither.
class ItemCollectionSection {
public:
    explicit ItemCollectionSection(const fbs::shop::ItemCollectionSection& section);

    const std::string& Description() const { return _description; }
    // In wire order: purchases name an offer by its index.
    const std::vector<OfferPtr>& Offers() const { return _offers; }
    const std::string& IconUrl() const { return _iconUrl; }
    bool ForCrew() const { return _forCrew; }
    const std::string& Title() const { return _title; }

    std::optional<Shop::Hint> Hint() const { return Shop::Hint::Instantiate(*this); }
    bool HasHint() const { return Hint().has_value(); }
    bool HasHeader() const { return !_title.empty() && !_description.empty(); }

private:
    std::string _description;
    std::vector<OfferPtr> _offers;
    std::string _iconUrl;
    bool _forCrew = false;
    std::string _title;
};

// A shop page of offers in sections, as one collection answer gave it.
// Only the offers' stock and purchase counters change afterwards.
class ItemCollection {
public:
    // Relative times are read against User::Now, once.
    explicit ItemCollection(const fbs::shop::ItemCollection& itemCollection);

    const std::string& Id() const { return _id; }
    const std::string& Title() const { return _title; }
    const std::string& BannerImageUrl() const { return _bannerImageUrl; }
    const std::vector<ShopBadge>& Badges() const { return _badges; }
    // In wire order: purchases name a section by its index.
    const std::vector<ItemCollectionSection>& Sections() const { return _sections; }
    // Local time.
    const base::DateTime& StartTime() const { return _startTime; }
    bool HasExpiration() const { return _hasExpiration; }
    // Local time, set whether or not HasExpiration is.
    const base::DateTime& ExpirationTime() const { return _expirationTime; }
    int NumFreePurchases() const { return _numFreePurchases; }
    // All zero when the wire has no colour.
    const engine::Color& BackgroundColor() const { return _backgroundColor; }
    const std::string& PrimaryImageUrl() const { return _primaryImageUrl; }
    const std::string& SecondaryImageUrl() const { return _secondaryImageUrl; }
    const std::string& Explanation() const { return _explanation; }
    LimitedSaleType SaleType() const { return _saleType; }
    // The currencies whose balances the collection's wallet shows.
    const std::vector<CurrencyCost>& WalletCurrencies() const { return _walletCurrencies; }

    bool HasBadge(ShopBadge badge) const;
    // Null without sections.
    const ItemCollectionSection* FirstSection() const {
        return _sections.empty() ? nullptr : &_sections.front();
    }
    // The stock left of every offer whose stock is limited; past the range
    // of the result it reads as its largest value.
    uint32_t CalculatedLimitedStock() const;
    std::optional<Shop::Hint> Hint() const { return Shop::Hint::Instantiate(*this); }
    bool HasHint() const { return Hint().has_value(); }

private:
    std::string _id;
    std::string _title;
    std::string _bannerImageUrl;
    std::vector<ShopBadge> _badges;
    std::vector<ItemCollectionSection> _sections;
    base::DateTime _startTime;
    bool _hasExpiration = false;
    base::DateTime _expirationTime;
    int _numFreePurchases = 0;
    engine::Color _backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::string _primaryImageUrl;
    std::string _secondaryImageUrl;
    std::string _explanation;
    LimitedSaleType _saleType{};
    std::vector<CurrencyCost> _walletCurrencies;
};

// One offer as a list shows it: the offer and where it sits in its
// collection, for purchase requests and stock updates. The flags are the
// lister's: a limited-stock collection marks its offers that are not
// unlimited as limited, and those with no stock left as sold out.
struct CollectionOfferItem {
    CollectionOfferItem(OfferPtr offer, int sectionIndex, int offerIndex, bool hasLimitedStock,
                        bool isSoldOut)
        : Offer(std::move(offer)),
          SectionIndex(sectionIndex),
          OfferIndex(offerIndex),
          HasLimitedStock(hasLimitedStock),
          IsSoldOut(isSoldOut) {}

    OfferPtr Offer;
    int SectionIndex = 0;
    int OfferIndex = 0;
    bool HasLimitedStock = false;
    bool IsSoldOut = false;

    // No limit, or purchases left under it.
    bool CanPurchaseMore() const;
};

}  // namespace ql::Shop
