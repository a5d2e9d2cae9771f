/*
 * Copies the odds tables of a grab into vectors of their own, one path serving the published odds
 * and the swap table alike.
 */
#include "model/items/shop/GachaOdds.h"

#include "protocol/Shop_generated.h"

namespace ql::Shop {

namespace {

// An absent list gives an empty vector and null records are left out; the rest keep their wire
// order.
std::vector<GameItemProbability> OddsOf(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItemProbability>>* records) {
    std::vector<GameItemProbability> odds;
    if (records) {
        odds.reserve(records->size());
        for (const auto* record : *records)
            if (record)
                odds.emplace_back(*record);
    }
    return odds;
}

}  // namespace

GachaProbabilitiesResponse::GachaProbabilitiesResponse(
    const fbs::networking::socket::shop::GetGachaProbabilitiesResponse& fbs)
    : _title(fbs.localized_title() ? fbs.localized_title()->str() : std::string()),
      _probabilities(OddsOf(fbs.rewards())) {}

GachaRarityRewards::GachaRarityRewards(const fbs::shop::RarityRewards& fbs)
    : _rarity(ItemRarityExtensions::FromFlatBuffer(fbs.rarity())), _rewards(OddsOf(fbs.rewards())) {}

// Account-bound odds are a flat list, while the others stay grouped by rarity, each group reading
// its own through OddsOf. Without groups, _rarityRewards stays empty.
GachaSwapRewards::GachaSwapRewards(const fbs::shop::GachaSwapRewards& fbs)
    : _accountBoundRewards(OddsOf(fbs.account_bound_rewards())) {
    if (const auto* rewards = fbs.rewards()) {
        _rarityRewards.reserve(rewards->size());
        for (const auto* reward : *rewards)
            if (reward)
                _rarityRewards.emplace_back(*reward);
    }
}

}  // namespace ql::Shop
