/*
 * Works out the gold price range and the tax that apply to a seller's listing. A limit lookup goes
 * from the configuration table to the constraints for one rarity, then to the first gold amount in
 * each price list. The methods are static and share no state, so limits read once can check many
 * prices.
 */
#include "protocol/shop/MarketplaceRules.h"

#include <cmath>

#include "protocol/Models_generated.h"

namespace ql::shop {

namespace hud = fbs::shop::hud_head;

namespace {

std::optional<int32_t> FirstGold(const flatbuffers::Vector<flatbuffers::Offset<fbs::item::CurrencyCost>>* costs) {
    if (costs == nullptr)
        return std::nullopt;
    for (const auto* cost : *costs) {
        if (cost->type() == fbs::item::CurrencyType::Gold)
            return cost->amount();
    }
    // An empty list, or one with no gold entry, ends like a missing list: no limit on that side.
    return std::nullopt;
}

}  // namespace

const hud::ListingPriceConstraints* MarketplaceRules::ConstraintsFor(const hud::MarketplaceHudFeatureV2* configuration,
                                                                    fbs::item::ItemRarity rarity) {
    if (configuration == nullptr)
        return nullptr;
    if (const auto* entries = configuration->rarity_price_constraints()) {
        for (const auto* entry : *entries) {
            if (entry->rarity() == rarity)
                return entry->constraints();
        }
    }
    return configuration->default_price_constraints();
}

GoldPriceLimits MarketplaceRules::GoldLimitsFor(const hud::MarketplaceHudFeatureV2* configuration,
                                                fbs::item::ItemRarity rarity) {
    const auto* constraints = ConstraintsFor(configuration, rarity);
    if (constraints == nullptr)
        return {};
    return {FirstGold(constraints->min_prices()), FirstGold(constraints->max_prices())};
}

bool MarketplaceRules::IsValidGoldPrice(const GoldPriceLimits& limits, int32_t price) {
    // Both bounds are inclusive: with Min 10 and no Max, 10 passes and 9 fails.
    return (!limits.Min || *limits.Min <= price) && (!limits.Max || price <= *limits.Max);
}

uint8_t MarketplaceRules::TaxPercentage(const hud::MarketplaceHudFeatureV2* configuration) {
    return configuration ? configuration->tax_pct() : 0;
}

int32_t MarketplaceRules::AmountAfterTax(uint8_t taxPercentage, int32_t price) {
    // Exactly 100 passes this test and gives 0 through the formula; 101 would make the factor
    // negative.
    if (taxPercentage > 100)
        return 0;
    const float kept = static_cast<float>(100 - taxPercentage) / 100.0f;
    return static_cast<int32_t>(std::floor(kept * static_cast<float>(price)));
}

}  // namespace ql::shop
