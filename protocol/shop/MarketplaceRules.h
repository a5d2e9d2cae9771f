#pragma once

#include <cstdint>
#include <optional>

namespace fbs::item {
enum class ItemRarity : int8_t;
}
namespace fbs::shop::hud_head {
struct MarketplaceHudFeatureV2;
struct ListingPriceConstraints;
}  // namespace fbs::shop::hud_head

namespace ql::shop {

// The gold limits of a listing's asking price; no value is no limit on that
// side.
struct GoldPriceLimits {
    std::optional<int32_t> Min;
    std::optional<int32_t> Max;
    friend bool operator==(const GoldPriceLimits&, const GoldPriceLimits&) = default;
};

// The marketplace's rules for sellers as the shop features carry them. Each
// takes the table as the server sent it, null when the features came
// without one.
class MarketplaceRules {
public:
    // The limits that govern items of `rarity`: the first entry for that
    // rarity in the server's order, even one without limits, which then has
    // none (it never falls back to the defaults); the defaults when no entry
    // matches. Null when neither is there: an absent set of limits limits
    // nothing.
    static const fbs::shop::hud_head::ListingPriceConstraints* ConstraintsFor(
        const fbs::shop::hud_head::MarketplaceHudFeatureV2* configuration, fbs::item::ItemRarity rarity);

    // The first gold entry of the applying lists; entries in other
    // currencies travel along but limit nothing.
    static GoldPriceLimits GoldLimitsFor(const fbs::shop::hud_head::MarketplaceHudFeatureV2* configuration,
                                         fbs::item::ItemRarity rarity);

    static bool IsValidGoldPrice(const GoldPriceLimits& limits, int32_t price);

    // 0 without a configuration.
    static uint8_t TaxPercentage(const fbs::shop::hud_head::MarketplaceHudFeatureV2* configuration);

    // What the seller is shown of `price` after tax: the floor of
    // ((100 - tax) / 100) * price, in single precision and in that order
    // (a tax of 10 on 105 shows 94). A tax above 100 leaves nothing rather
    // than a negative sum.
    static int32_t AmountAfterTax(uint8_t taxPercentage, int32_t price);
};

}  // namespace ql::shop
