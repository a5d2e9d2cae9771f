#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/indicators/UnseenIndicatorsProperty.h"
#include "model/indicators/UnseenShopIndicators.h"

namespace ql::Indicators {

// One snapshot of every badge count and flag. Immutable: every change
// returns a new value. Counts are not bounded; a decrement at zero gives -1,
// which every badge test reads as no badge.
class UnseenIndicators {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Zero counts, false flags, reset hours 0, no shop tabs, referrals not
    // yet seen.
    UnseenIndicators() = default;
    static const UnseenIndicators& Empty();

    // From the server's answer (null reads every field as 0 or false), the
    // stored visits and whether the referrals were seen; `now` is the UTC
    // time the daily resets are judged at. base::ArgumentOutOfRangeException
    // for a reset hour past 23, base::ArgumentException for a tab named
    // twice.
    UnseenIndicators(const fbs::networking::socket::user::GetUnseenIndicatorsResponse* response,
                     TimePoint lastVisitedLuckyWheel, TimePoint lastVisitedDailyGifts, bool hasSeenReferrals,
                     TimePoint now);

    // True when the visit came before the last daily reset at
    // resetHourUtc:00 UTC. base::ArgumentOutOfRangeException for an hour
    // outside 0 to 23.
    static bool HadDailyReset(TimePoint lastVisited, int resetHourUtc, TimePoint now);

    int32_t UnreadConversations() const { return _unreadConversations; }
    int32_t UnopenedGifts() const { return _unopenedGifts; }
    bool HasUnseenActivities() const { return _hasUnseenActivities; }
    int32_t UnseenMyMarketplaceListings() const { return _unseenMyMarketplaceListings; }
    bool NewLuckyWheel() const { return _newLuckyWheel; }
    bool NewDailyGifts() const { return _newDailyGifts; }
    int32_t UnclaimedReferralRewards() const { return _unclaimedReferralRewards; }
    bool HasSeenReferrals() const { return _hasSeenReferrals; }

    bool HasNewConversations() const { return _unreadConversations > 0; }
    bool HasNewMarketplaceItems() const { return _unseenMyMarketplaceListings > 0; }
    bool HasNewClothes() const;
    bool HasNewGrabs() const;
    bool HasNewShopItems() const;
    bool HasClaimableReferralRewards() const { return !_hasSeenReferrals || _unclaimedReferralRewards > 0; }
    bool HasNewInboxItems() const;
    bool HasUnseenItem(const Shop::ShopUnseenItem& item) const {
        return _unseenShopIndicators.HasUnseenItem(item);
    }
    int32_t UnseenItemsCount(Shop::ShopPageIdentifier shopPageId, const std::string& sectionId) const {
        return _unseenShopIndicators.UnseenItemsCount(shopPageId, sectionId);
    }
    const UnseenShopIndicators& ShopIndicators() const { return _unseenShopIndicators; }

    // Changes.
    UnseenIndicators UpdateLastVisitedLuckyWheel(TimePoint lastVisited, TimePoint now) const;
    UnseenIndicators UpdateLastVisitedDailyGifts(TimePoint lastVisited, TimePoint now) const;
    UnseenIndicators DecrementUnreadConversations() const;
    UnseenIndicators IncrementUnreadConversations() const;
    UnseenIndicators MarkAllConversationsRead() const;
    UnseenIndicators MarkActivitiesRead() const;
    UnseenIndicators MarkActivitiesUnread() const;
    UnseenIndicators IncrementUnopenedGifts() const;
    UnseenIndicators DecrementUnopenedGifts() const;
    UnseenIndicators ClearUnopenedGifts() const;
    UnseenIndicators RemoveSeenItems(std::span<const Shop::ShopUnseenItem> seenItems) const;
    UnseenIndicators DecrementUnseenMyMarketplaceListings() const;
    UnseenIndicators MarkAllMarketplaceListingsSeen() const;
    UnseenIndicators UpdateReferralsVisited() const;
    UnseenIndicators IncrementUnclaimedReferralRewards() const;
    UnseenIndicators DecrementUnclaimedReferralRewards() const;

    // The referral fields count only through HasClaimableReferralRewards.
    friend bool operator==(const UnseenIndicators& a, const UnseenIndicators& b);
    uint64_t Hash() const;

private:
    int32_t _unreadConversations = 0;
    int32_t _unopenedGifts = 0;
    bool _hasUnseenActivities = false;
    int32_t _unseenMyMarketplaceListings = 0;
    bool _newLuckyWheel = false;
    bool _newDailyGifts = false;
    int32_t _luckyWheelResetHour = 0;
    int32_t _dailyGiftsResetHour = 0;
    UnseenShopIndicators _unseenShopIndicators;
    int32_t _unclaimedReferralRewards = 0;
    bool _hasSeenReferrals = false;
};

// Signal payload: the badges changed. Indicators are the manager's when the
// signal is raised; Properties name the groups of the change.
struct UnseenIndicatorsUpdated {
    UnseenIndicators Indicators;
    UnseenIndicatorsProperty Properties = UnseenIndicatorsProperty::None;

    bool ConversationsChanged() const { return Has(UnseenIndicatorsProperty::Conversations); }
    bool GiftsChanged() const { return Has(UnseenIndicatorsProperty::Gifts); }
    bool ActivitiesChanged() const { return Has(UnseenIndicatorsProperty::Activities); }
    bool MarketplaceListingsChanged() const { return Has(UnseenIndicatorsProperty::MarketplaceListings); }
    bool FeaturedShopChanged() const { return Has(UnseenIndicatorsProperty::FeaturedShop); }
    bool LuckyWheelChanged() const { return Has(UnseenIndicatorsProperty::LuckyWheel); }
    bool DailyGiftsChanged() const { return Has(UnseenIndicatorsProperty::DailyGifts); }
    bool ShopItemsChanged() const { return Has(UnseenIndicatorsProperty::ShopItems); }
    bool GiftShopChanged() const { return Has(UnseenIndicatorsProperty::GiftShop); }
    bool ReferralRewardChanged() const { return Has(UnseenIndicatorsProperty::HasClaimableReferralRewards); }
    bool ShopChanged() const {
        return Has(UnseenIndicatorsProperty::MarketplaceListings | UnseenIndicatorsProperty::FeaturedShop |
                   UnseenIndicatorsProperty::LuckyWheel | UnseenIndicatorsProperty::DailyGifts |
                   UnseenIndicatorsProperty::ShopItems);
    }

private:
    bool Has(UnseenIndicatorsProperty flags) const { return HasAnyFlag(Properties, flags); }
};

// Signal payloads the inbox raises.
// A conversation that was not unread received a message.
struct NewUnreadConversationReceived {
    std::string ConversationId;
};
// One gift was redeemed.
struct UnopenedGiftClaimed {
    std::string GiftId;
};
// All gifts were redeemed.
struct UnopenedGiftsClaimed {
    std::vector<std::string> GiftIds;
};

}  // namespace ql::Indicators
