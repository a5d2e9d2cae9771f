#include "model/indicators/UnseenIndicators.h"

#include <string>

#include "base/Exceptions.h"
#include "core/HashBuilder.h"
#include "protocol/User_generated.h"

namespace ql::Indicators {

const UnseenIndicators& UnseenIndicators::Empty() {
    static const UnseenIndicators empty;
    return empty;
}

UnseenIndicators::UnseenIndicators(const fbs::networking::socket::user::GetUnseenIndicatorsResponse* response,
                                   TimePoint lastVisitedLuckyWheel, TimePoint lastVisitedDailyGifts,
                                   bool hasSeenReferrals, TimePoint now) {
    if (response) {
        _luckyWheelResetHour = response->lucky_wheel_reset_hour_utc();
        _dailyGiftsResetHour = response->daily_gifts_reset_hour_utc();
        _unreadConversations = response->num_unread_conversations();
        _unopenedGifts = response->num_unopened_gifts();
        _hasUnseenActivities = response->has_unseen_activities();
        _unseenMyMarketplaceListings = response->num_unseen_marketplace_activities();
        _unclaimedReferralRewards = response->num_unclaimed_referral_rewards();
    }
    _hasSeenReferrals = hasSeenReferrals;
    _unseenShopIndicators = UnseenShopIndicators::FromResponse(response);
    _newLuckyWheel = HadDailyReset(lastVisitedLuckyWheel, _luckyWheelResetHour, now);
    _newDailyGifts = HadDailyReset(lastVisitedDailyGifts, _dailyGiftsResetHour, now);
}

bool UnseenIndicators::HadDailyReset(TimePoint lastVisited, int resetHourUtc, TimePoint now) {
    if (resetHourUtc < 0 || resetHourUtc > 23)
        throw base::ArgumentOutOfRangeException(
            "The daily reset hour " + std::to_string(resetHourUtc) + " is not an hour of the day.",
            base::Parameter{"resetHourUtc"});
    using namespace std::chrono;
    const auto today = floor<days>(now);
    auto lastReset = today + hours(resetHourUtc);
    if (now < lastReset)
        lastReset -= days(1);
    return lastVisited < lastReset;
}

bool UnseenIndicators::HasNewClothes() const {
    return _unseenShopIndicators.UnseenSectionsCount(Shop::ShopPageIdentifier::Clothes) > 0;
}

bool UnseenIndicators::HasNewGrabs() const {
    return _unseenShopIndicators.UnseenSectionsCount(Shop::ShopPageIdentifier::Grabs) > 0;
}

bool UnseenIndicators::HasNewShopItems() const {
    return _unseenMyMarketplaceListings > 0 || HasNewClothes() || HasNewGrabs() || _newLuckyWheel ||
           _newDailyGifts;
}

bool UnseenIndicators::HasNewInboxItems() const {
    return _unreadConversations > 0 || _unopenedGifts > 0 || _hasUnseenActivities;
}

UnseenIndicators UnseenIndicators::UpdateLastVisitedLuckyWheel(TimePoint lastVisited, TimePoint now) const {
    auto next = *this;
    next._newLuckyWheel = HadDailyReset(lastVisited, _luckyWheelResetHour, now);
    return next;
}

UnseenIndicators UnseenIndicators::UpdateLastVisitedDailyGifts(TimePoint lastVisited, TimePoint now) const {
    auto next = *this;
    next._newDailyGifts = HadDailyReset(lastVisited, _dailyGiftsResetHour, now);
    return next;
}

UnseenIndicators UnseenIndicators::DecrementUnreadConversations() const {
    auto next = *this;
    --next._unreadConversations;
    return next;
}

UnseenIndicators UnseenIndicators::IncrementUnreadConversations() const {
    auto next = *this;
    ++next._unreadConversations;
    return next;
}

UnseenIndicators UnseenIndicators::MarkAllConversationsRead() const {
    auto next = *this;
    next._unreadConversations = 0;
    return next;
}

UnseenIndicators UnseenIndicators::MarkActivitiesRead() const {
    auto next = *this;
    next._hasUnseenActivities = false;
    return next;
}

UnseenIndicators UnseenIndicators::MarkActivitiesUnread() const {
    auto next = *this;
    next._hasUnseenActivities = true;
    return next;
}

UnseenIndicators UnseenIndicators::IncrementUnopenedGifts() const {
    auto next = *this;
    ++next._unopenedGifts;
    return next;
}

UnseenIndicators UnseenIndicators::DecrementUnopenedGifts() const {
    auto next = *this;
    --next._unopenedGifts;
    return next;
}

UnseenIndicators UnseenIndicators::ClearUnopenedGifts() const {
    auto next = *this;
    next._unopenedGifts = 0;
    return next;
}

UnseenIndicators UnseenIndicators::RemoveSeenItems(std::span<const Shop::ShopUnseenItem> seenItems) const {
    auto next = *this;
    next._unseenShopIndicators = _unseenShopIndicators.RemoveSeenItems(seenItems);
    return next;
}

UnseenIndicators UnseenIndicators::DecrementUnseenMyMarketplaceListings() const {
    auto next = *this;
    --next._unseenMyMarketplaceListings;
    return next;
}

UnseenIndicators UnseenIndicators::MarkAllMarketplaceListingsSeen() const {
    auto next = *this;
    next._unseenMyMarketplaceListings = 0;
    return next;
}

UnseenIndicators UnseenIndicators::UpdateReferralsVisited() const {
    auto next = *this;
    next._hasSeenReferrals = true;
    return next;
}

UnseenIndicators UnseenIndicators::IncrementUnclaimedReferralRewards() const {
    auto next = *this;
    ++next._unclaimedReferralRewards;
    return next;
}

UnseenIndicators UnseenIndicators::DecrementUnclaimedReferralRewards() const {
    auto next = *this;
    --next._unclaimedReferralRewards;
    return next;
}

bool operator==(const UnseenIndicators& a, const UnseenIndicators& b) {
    return a._unreadConversations == b._unreadConversations && a._unopenedGifts == b._unopenedGifts &&
           a._hasUnseenActivities == b._hasUnseenActivities &&
           a._unseenMyMarketplaceListings == b._unseenMyMarketplaceListings &&
           a._newLuckyWheel == b._newLuckyWheel && a._newDailyGifts == b._newDailyGifts &&
           a._luckyWheelResetHour == b._luckyWheelResetHour &&
           a._dailyGiftsResetHour == b._dailyGiftsResetHour &&
           a.HasClaimableReferralRewards() == b.HasClaimableReferralRewards() &&
           a._unseenShopIndicators == b._unseenShopIndicators;
}

uint64_t UnseenIndicators::Hash() const {
    return HashBuilder::Create(_unseenShopIndicators.Hash())
        .AddInt(_unreadConversations)
        .AddInt(_unopenedGifts)
        .AddBool(_hasUnseenActivities)
        .AddInt(_unseenMyMarketplaceListings)
        .AddBool(_newLuckyWheel)
        .AddBool(_newDailyGifts)
        .AddInt(_luckyWheelResetHour)
        .AddInt(_dailyGiftsResetHour)
        .AddBool(HasClaimableReferralRewards())
        .ToHash();
}

}  // namespace ql::Indicators
