#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/indicators/UnseenIndicators.h"

namespace fbs::networking::socket {
namespace feed {
struct UserFollowedEvent;
struct UserRequestedFollowEvent;
struct NewFeedNotificationEvent;
}  // namespace feed
namespace inbox {
struct NewGiftsEvent;
}
namespace shop::user_grab {
struct NotifyUserGrabOwnerEvent;
}
namespace user::invite {
struct ReferralRewardClaimableEvent;
}
}  // namespace fbs::networking::socket

namespace ql {
class AsyncContext;
class CallsDebouncer;
struct ReferralRewardClaimed;
struct SessionBegin;
struct SessionEnd;
template <class T>
struct ServerMessage;
}  // namespace ql

namespace ql::Indicators {

// What the missions module tells the side menu: the completed quests whose
// reward is not yet collected. The missions module registers under it; with
// none loaded the count is 0.
class IUncollectedQuests {
public:
    virtual ~IUncollectedQuests() = default;
    virtual int32_t UncollectedQuestCount() const = 0;
};

// The numbers and flags behind the app's badges. Fetched from the main
// server at each session begin, changed locally by views, claims and pushed
// events, and announced through UnseenIndicatorsUpdated one render frame
// after each change that altered the value. The shop items the user viewed
// are reported in one request 5 seconds after the last view.
//
// Threading: main thread only; it holds no locks.
class UnseenIndicatorsManager final : public Module<UnseenIndicatorsManager>, public IModule {
public:
    using TimePoint = UnseenIndicators::TimePoint;
    using UtcClock = std::function<TimePoint()>;

    static constexpr float SeenItemsDelaySeconds = 5.0f;

    UnseenIndicatorsManager();
    ~UnseenIndicatorsManager() override;

    void LuckyWheelViewed();
    void DailyGiftsViewed();
    void UnreadConversationViewed();
    void UnreadConversationReceived();
    void MarkAllConversationsRead();
    void UnreadActivitiesViewed();
    void UnseenShopLinkViewed(const Shop::ShopUnseenItem& item);
    void MarketplaceListingClaimed();
    void AllMarketplaceListingsClaimed();
    void ReferralsViewed();
    void ReferralRewardClaimed();
    // Queued for the next seen-items report.
    void AddSeenItemId(const Shop::ShopUnseenItem& item);

    // The indicators held now; never waits for the session's fetch.
    base::Task<UnseenIndicators> LoadUnseenIndicatorsAsync() const;
    const UnseenIndicators& Indicators() const { return _indicators; }
    // The side menu's badge.
    bool HasUnseenHamburgerItems() const;
    bool HasUncollectedQuests() const;
    int32_t UncollectedQuestCount() const;

    // The UTC time the daily resets and the stored visits are judged by;
    // the system clock by default.
    void SetUtcClock(UtcClock clock);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);
    void OnUserFollowed(const ServerMessage<fbs::networking::socket::feed::UserFollowedEvent>& message);
    void OnUserRequestedFollow(
        const ServerMessage<fbs::networking::socket::feed::UserRequestedFollowEvent>& message);
    void OnNewFeedNotification(
        const ServerMessage<fbs::networking::socket::feed::NewFeedNotificationEvent>& message);
    void OnUserGrabOwner(
        const ServerMessage<fbs::networking::socket::shop::user_grab::NotifyUserGrabOwnerEvent>& message);
    void OnNewGifts(const ServerMessage<fbs::networking::socket::inbox::NewGiftsEvent>& message);
    void OnReferralRewardClaimable(
        const ServerMessage<fbs::networking::socket::user::invite::ReferralRewardClaimableEvent>& message);
    // The referrals module, below this one, tells of its claims by signal.
    void OnReferralRewardClaimed(const ::ql::ReferralRewardClaimed& signal);
    void OnNewUnreadConversation(const NewUnreadConversationReceived& signal);
    void OnGiftClaimed(const UnopenedGiftClaimed& signal);
    void OnGiftsClaimed(const UnopenedGiftsClaimed& signal);

    base::Task<> FetchAsync(std::shared_ptr<AsyncContext> ctx);
    void SendSeenItemDescriptorIds();
    base::Task<> ReportSeenItemsAsync(std::shared_ptr<AsyncContext> ctx);

    // Stores the new value and announces it a render frame later; a value
    // equal to the held one is not announced.
    void UpdateIndicators(UnseenIndicatorsProperty properties,
                          const std::function<UnseenIndicators(const UnseenIndicators&)>& update);

    UnseenIndicators _indicators;
    std::shared_ptr<AsyncContext> _fetchContext;
    std::vector<Shop::ShopUnseenItem> _seenItems;
    std::unique_ptr<CallsDebouncer> _seenItemsDebouncer;
    std::shared_ptr<AsyncContext> _itemsUpdateContext;
    UtcClock _clock;
};

}  // namespace ql::Indicators
