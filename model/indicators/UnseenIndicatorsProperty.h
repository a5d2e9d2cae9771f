#pragma once

#include <cstdint>

namespace ql::Indicators {

// The badge groups a change concerns and an update reports.
enum class UnseenIndicatorsProperty : int32_t {
    None = 0,
    Conversations = 1,
    Gifts = 2,
    Activities = 4,
    MarketplaceListings = 8,
    FeaturedShop = 16,
    LuckyWheel = 32,
    DailyGifts = 64,
    ShopItems = 128,
    GiftShop = 256,
    DailyQuests = 512,
    HasClaimableReferralRewards = 4096,
    // Every bit but the sign.
    All = 2147483647,
};

constexpr UnseenIndicatorsProperty operator|(UnseenIndicatorsProperty a, UnseenIndicatorsProperty b) {
    return static_cast<UnseenIndicatorsProperty>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

constexpr bool HasAnyFlag(UnseenIndicatorsProperty set, UnseenIndicatorsProperty flags) {
    return (static_cast<int32_t>(set) & static_cast<int32_t>(flags)) != 0;
}

}  // namespace ql::Indicators
