#pragma once

#include <string>
#include <vector>

#include "model/items/GameItemProbability.h"
#include "model/items/ItemRarity.h"

namespace fbs::shop {
struct GachaSwapRewards;
struct RarityRewards;
}  // namespace fbs::shop

namespace fbs::networking::socket::shop {
struct GetGachaProbabilitiesResponse;
}

namespace ql::Shop {

// A grab's published odds. ProtocolException when an entry has no item.
class GachaProbabilitiesResponse {
public:
    explicit GachaProbabilitiesResponse(const fbs::networking::socket::shop::GetGachaProbabilitiesResponse& fbs);

    const std::string& Title() const { return _title; }
    const std::vector<GameItemProbability>& Probabilities() const { return _probabilities; }

private:
    std::string _title;
    std::vector<GameItemProbability> _probabilities;
};

// What a swapped item of one rarity can turn into, with odds.
class GachaRarityRewards {
public:
    explicit GachaRarityRewards(const fbs::shop::RarityRewards& fbs);

    ItemRarity Rarity() const { return _rarity; }
    const std::vector<GameItemProbability>& Rewards() const { return _rewards; }

private:
    ItemRarity _rarity;
    std::vector<GameItemProbability> _rewards;
};

// The swap table of a grab; the default one is empty, which is what an
// answer without a table gives.
class GachaSwapRewards {
public:
    GachaSwapRewards() = default;
    explicit GachaSwapRewards(const fbs::shop::GachaSwapRewards& fbs);

    const std::vector<GachaRarityRewards>& RarityRewards() const { return _rarityRewards; }
    const std::vector<GameItemProbability>& AccountBoundRewards() const { return _accountBoundRewards; }

private:
    std::vector<GachaRarityRewards> _rarityRewards;
    std::vector<GameItemProbability> _accountBoundRewards;
};

}  // namespace ql::Shop
