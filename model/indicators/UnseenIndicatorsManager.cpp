#include "model/indicators/UnseenIndicatorsManager.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/Settings.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "app/timing/CallsDebouncer.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "model/users/ReferralRewardClaimed.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/Feed_generated.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Inbox_generated.h"
#include "protocol/ServerMessage.h"
#include "protocol/Shop_generated.h"
#include "protocol/User_generated.h"

namespace ql::Indicators {

namespace feed = fbs::networking::socket::feed;
namespace inbox = fbs::networking::socket::inbox;
namespace shop = fbs::networking::socket::shop;
namespace user = fbs::networking::socket::user;
using P = UnseenIndicatorsProperty;

namespace {

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("the unseen indicators cannot ask the server");
}

std::string Describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

}  // namespace

UnseenIndicatorsManager::UnseenIndicatorsManager()
    : _clock([] { return std::chrono::system_clock::now(); }) {}
UnseenIndicatorsManager::~UnseenIndicatorsManager() = default;

void UnseenIndicatorsManager::SetUtcClock(UtcClock clock) {
    _clock = clock ? std::move(clock) : UtcClock([] { return std::chrono::system_clock::now(); });
}

// --- Module steps ---------------------------------------------------------

base::Task<> UnseenIndicatorsManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _indicators = UnseenIndicators::Empty();
    _seenItemsDebouncer = std::make_unique<CallsDebouncer>(SeenItemsDelaySeconds);
    _seenItemsDebouncer->OnReady = [this] { SendSeenItemDescriptorIds(); };
    Signal<>::AddListener<SessionBegin>({this, &UnseenIndicatorsManager::OnSessionBegin});
    Signal<>::AddListener<SessionEnd>({this, &UnseenIndicatorsManager::OnSessionEnd});
    Signal<>::AddListener<ServerMessage<feed::UserFollowedEvent>>(
        {this, &UnseenIndicatorsManager::OnUserFollowed});
    Signal<>::AddListener<ServerMessage<feed::UserRequestedFollowEvent>>(
        {this, &UnseenIndicatorsManager::OnUserRequestedFollow});
    Signal<>::AddListener<ServerMessage<feed::NewFeedNotificationEvent>>(
        {this, &UnseenIndicatorsManager::OnNewFeedNotification});
    Signal<>::AddListener<ServerMessage<shop::user_grab::NotifyUserGrabOwnerEvent>>(
        {this, &UnseenIndicatorsManager::OnUserGrabOwner});
    Signal<>::AddListener<ServerMessage<inbox::NewGiftsEvent>>({this, &UnseenIndicatorsManager::OnNewGifts});
    Signal<>::AddListener<ServerMessage<user::invite::ReferralRewardClaimableEvent>>(
        {this, &UnseenIndicatorsManager::OnReferralRewardClaimable});
    Signal<>::AddListener<::ql::ReferralRewardClaimed>({this, &UnseenIndicatorsManager::OnReferralRewardClaimed});
    Signal<>::AddListener<NewUnreadConversationReceived>(
        {this, &UnseenIndicatorsManager::OnNewUnreadConversation});
    Signal<>::AddListener<UnopenedGiftClaimed>({this, &UnseenIndicatorsManager::OnGiftClaimed});
    Signal<>::AddListener<UnopenedGiftsClaimed>({this, &UnseenIndicatorsManager::OnGiftsClaimed});
    co_return;
}

void UnseenIndicatorsManager::Unload() {
    if (_seenItemsDebouncer)
        _seenItemsDebouncer->Stop();
    Signal<>::RemoveListener<SessionBegin>({this, &UnseenIndicatorsManager::OnSessionBegin});
    Signal<>::RemoveListener<SessionEnd>({this, &UnseenIndicatorsManager::OnSessionEnd});
    Signal<>::RemoveListener<ServerMessage<feed::UserFollowedEvent>>(
        {this, &UnseenIndicatorsManager::OnUserFollowed});
    Signal<>::RemoveListener<ServerMessage<feed::UserRequestedFollowEvent>>(
        {this, &UnseenIndicatorsManager::OnUserRequestedFollow});
    Signal<>::RemoveListener<ServerMessage<feed::NewFeedNotificationEvent>>(
        {this, &UnseenIndicatorsManager::OnNewFeedNotification});
    Signal<>::RemoveListener<ServerMessage<shop::user_grab::NotifyUserGrabOwnerEvent>>(
        {this, &UnseenIndicatorsManager::OnUserGrabOwner});
    Signal<>::RemoveListener<ServerMessage<inbox::NewGiftsEvent>>(
        {this, &UnseenIndicatorsManager::OnNewGifts});
    Signal<>::RemoveListener<ServerMessage<user::invite::ReferralRewardClaimableEvent>>(
        {this, &UnseenIndicatorsManager::OnReferralRewardClaimable});
    Signal<>::RemoveListener<::ql::ReferralRewardClaimed>({this, &UnseenIndicatorsManager::OnReferralRewardClaimed});
    Signal<>::RemoveListener<NewUnreadConversationReceived>(
        {this, &UnseenIndicatorsManager::OnNewUnreadConversation});
    Signal<>::RemoveListener<UnopenedGiftClaimed>({this, &UnseenIndicatorsManager::OnGiftClaimed});
    Signal<>::RemoveListener<UnopenedGiftsClaimed>({this, &UnseenIndicatorsManager::OnGiftsClaimed});
}

// --- The update step --------------------------------------------------------

void UnseenIndicatorsManager::UpdateIndicators(
    UnseenIndicatorsProperty properties,
    const std::function<UnseenIndicators(const UnseenIndicators&)>& update) {
    UnseenIndicators next = update(_indicators);
    // Equality reads the referral fields only through their badge, so an
    // equal value may still hold a new count or seen flag: it is kept, just
    // not announced, or a later change would start from the stale one.
    const bool changed = !(next == _indicators);
    _indicators = std::move(next);
    if (!changed)
        return;
    // The signal leaves the caller's call; it carries the value held when it
    // is raised, so two changes in one frame both announce the later one.
    const UnseenIndicatorsManager* self = this;
    Async::RunNextRenderFrame(
        [self, properties] {
            const auto loaded = Instance();
            if (!loaded || loaded.get() != self)
                return;
            Signal<>::Dispatch(UnseenIndicatorsUpdated{loaded->_indicators, properties});
        },
        1);
}

// --- Operations -------------------------------------------------------------

void UnseenIndicatorsManager::LuckyWheelViewed() {
    Settings::SetLastVisitedLuckyWheel(_clock());
    // Stored in whole seconds: judge the visit as it will be read next time.
    const TimePoint visited = Settings::LastVisitedLuckyWheel();
    const TimePoint now = _clock();
    UpdateIndicators(P::LuckyWheel, [&](const UnseenIndicators& held) {
        return held.UpdateLastVisitedLuckyWheel(visited, now);
    });
}

void UnseenIndicatorsManager::DailyGiftsViewed() {
    Settings::SetLastVisitedDailyGifts(_clock());
    const TimePoint visited = Settings::LastVisitedDailyGifts();
    const TimePoint now = _clock();
    UpdateIndicators(P::DailyGifts, [&](const UnseenIndicators& held) {
        return held.UpdateLastVisitedDailyGifts(visited, now);
    });
}

void UnseenIndicatorsManager::UnreadConversationViewed() {
    UpdateIndicators(P::Conversations,
                     [](const UnseenIndicators& held) { return held.DecrementUnreadConversations(); });
}

void UnseenIndicatorsManager::UnreadConversationReceived() {
    UpdateIndicators(P::Conversations,
                     [](const UnseenIndicators& held) { return held.IncrementUnreadConversations(); });
}

void UnseenIndicatorsManager::MarkAllConversationsRead() {
    UpdateIndicators(P::Conversations,
                     [](const UnseenIndicators& held) { return held.MarkAllConversationsRead(); });
}

void UnseenIndicatorsManager::UnreadActivitiesViewed() {
    UpdateIndicators(P::Activities, [](const UnseenIndicators& held) { return held.MarkActivitiesRead(); });
}

void UnseenIndicatorsManager::UnseenShopLinkViewed(const Shop::ShopUnseenItem& item) {
    UpdateIndicators(P::FeaturedShop, [&](const UnseenIndicators& held) {
        return held.RemoveSeenItems(std::span<const Shop::ShopUnseenItem>(&item, 1));
    });
}

void UnseenIndicatorsManager::MarketplaceListingClaimed() {
    UpdateIndicators(P::MarketplaceListings, [](const UnseenIndicators& held) {
        return held.DecrementUnseenMyMarketplaceListings();
    });
}

void UnseenIndicatorsManager::AllMarketplaceListingsClaimed() {
    UpdateIndicators(P::MarketplaceListings,
                     [](const UnseenIndicators& held) { return held.MarkAllMarketplaceListingsSeen(); });
}

void UnseenIndicatorsManager::ReferralsViewed() {
    Settings::SetSeenReferrals(true);
    UpdateIndicators(P::HasClaimableReferralRewards,
                     [](const UnseenIndicators& held) { return held.UpdateReferralsVisited(); });
}

void UnseenIndicatorsManager::ReferralRewardClaimed() {
    UpdateIndicators(P::HasClaimableReferralRewards,
                     [](const UnseenIndicators& held) { return held.DecrementUnclaimedReferralRewards(); });
}

void UnseenIndicatorsManager::AddSeenItemId(const Shop::ShopUnseenItem& item) {
    _seenItems.push_back(item);
    if (_seenItemsDebouncer)
        _seenItemsDebouncer->Start();
}

base::Task<UnseenIndicators> UnseenIndicatorsManager::LoadUnseenIndicatorsAsync() const {
    co_return _indicators;
}

int32_t UnseenIndicatorsManager::UncollectedQuestCount() const {
    std::shared_ptr<IUncollectedQuests> missions;
    if (!Module<>::TryGet(missions))
        return 0;
    return std::max(0, missions->UncollectedQuestCount());
}

bool UnseenIndicatorsManager::HasUncollectedQuests() const {
    return UncollectedQuestCount() > 0;
}

bool UnseenIndicatorsManager::HasUnseenHamburgerItems() const {
    return _indicators.NewDailyGifts() || _indicators.NewLuckyWheel() ||
           _indicators.UnseenMyMarketplaceListings() > 0 || HasUncollectedQuests() ||
           !_indicators.HasSeenReferrals() || _indicators.UnclaimedReferralRewards() > 0;
}

// --- Signals ----------------------------------------------------------------

void UnseenIndicatorsManager::OnSessionBegin(const SessionBegin&) {
    auto self = std::static_pointer_cast<UnseenIndicatorsManager>(shared_from_this());
    _fetchContext = Async::Run(
        [self](AsyncContext::Ptr ctx) -> base::Task<> { co_await self->FetchAsync(std::move(ctx)); });
}

void UnseenIndicatorsManager::OnSessionEnd(const SessionEnd&) {
    AsyncContext::Cancel(_fetchContext);
    AsyncContext::Cancel(_itemsUpdateContext);
    _fetchContext.reset();
    _itemsUpdateContext.reset();
    if (_seenItemsDebouncer)
        _seenItemsDebouncer->Stop();
    _indicators = UnseenIndicators::Empty();
    _seenItems.clear();
}

void UnseenIndicatorsManager::OnUserFollowed(const ServerMessage<feed::UserFollowedEvent>&) {
    UpdateIndicators(P::Activities, [](const UnseenIndicators& held) { return held.MarkActivitiesUnread(); });
}

void UnseenIndicatorsManager::OnUserRequestedFollow(const ServerMessage<feed::UserRequestedFollowEvent>&) {
    UpdateIndicators(P::Activities, [](const UnseenIndicators& held) { return held.MarkActivitiesUnread(); });
}

void UnseenIndicatorsManager::OnNewFeedNotification(const ServerMessage<feed::NewFeedNotificationEvent>&) {
    UpdateIndicators(P::Activities, [](const UnseenIndicators& held) { return held.MarkActivitiesUnread(); });
}

void UnseenIndicatorsManager::OnUserGrabOwner(
    const ServerMessage<shop::user_grab::NotifyUserGrabOwnerEvent>&) {
    UpdateIndicators(P::Activities, [](const UnseenIndicators& held) { return held.MarkActivitiesUnread(); });
}

void UnseenIndicatorsManager::OnNewGifts(const ServerMessage<inbox::NewGiftsEvent>&) {
    UpdateIndicators(P::Gifts, [](const UnseenIndicators& held) { return held.IncrementUnopenedGifts(); });
}

void UnseenIndicatorsManager::OnReferralRewardClaimable(
    const ServerMessage<user::invite::ReferralRewardClaimableEvent>&) {
    UpdateIndicators(P::HasClaimableReferralRewards,
                     [](const UnseenIndicators& held) { return held.IncrementUnclaimedReferralRewards(); });
}

void UnseenIndicatorsManager::OnReferralRewardClaimed(const ::ql::ReferralRewardClaimed&) { ReferralRewardClaimed(); }

void UnseenIndicatorsManager::OnNewUnreadConversation(const NewUnreadConversationReceived&) {
    UnreadConversationReceived();
}

void UnseenIndicatorsManager::OnGiftClaimed(const UnopenedGiftClaimed&) {
    UpdateIndicators(P::Gifts, [](const UnseenIndicators& held) { return held.DecrementUnopenedGifts(); });
}

void UnseenIndicatorsManager::OnGiftsClaimed(const UnopenedGiftsClaimed&) {
    UpdateIndicators(P::Gifts, [](const UnseenIndicators& held) { return held.ClearUnopenedGifts(); });
}

// --- The session's fetch ----------------------------------------------------

base::Task<> UnseenIndicatorsManager::FetchAsync(std::shared_ptr<AsyncContext> ctx) {
    std::optional<TableView<user::GetUnseenIndicatorsResponse>> answer;
    try {
        const auto session = RequireSession();
        PooledBuilder fbb = FlatBufferBuilderPool::Get();
        const auto request = user::CreateGetUnseenIndicatorsRequest(*fbb);
        answer =
            co_await session->SendAsync<user::GetUnseenIndicatorsRequest, user::GetUnseenIndicatorsResponse>(
                ctx, std::move(fbb), request);
    } catch (...) {
        Log::Info("Failed to fetch unseen indicators");
        answer.reset();
    }
    // A session end cancels the fetch: the reset it made must stand.
    if (ctx && ctx->IsCancelled())
        co_return;

    std::optional<UnseenIndicators> fetched;
    try {
        fetched.emplace(answer ? answer->get() : nullptr, Settings::LastVisitedLuckyWheel(),
                        Settings::LastVisitedDailyGifts(), Settings::SeenReferrals(), _clock());
    } catch (...) {
        // A malformed answer keeps the indicators held; the context is let go
        // so that the next session fetches afresh.
        Log::Warning("The unseen indicators could not be read from the server's answer: " +
                     Describe(std::current_exception()));
    }
    if (_fetchContext == ctx)
        _fetchContext.reset();
    if (!fetched)
        co_return;
    _indicators = std::move(*fetched);
    Signal<>::Dispatch(UnseenIndicatorsUpdated{_indicators, P::All});
}

// --- The seen-items report --------------------------------------------------

void UnseenIndicatorsManager::SendSeenItemDescriptorIds() {
    std::erase_if(_seenItems,
                  [this](const Shop::ShopUnseenItem& item) { return !_indicators.HasUnseenItem(item); });
    if (_seenItems.empty())
        return;
    AsyncContext::Cancel(_itemsUpdateContext);
    auto self = std::static_pointer_cast<UnseenIndicatorsManager>(shared_from_this());
    _itemsUpdateContext = Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> {
        co_await self->ReportSeenItemsAsync(std::move(ctx));
    });
}

base::Task<> UnseenIndicatorsManager::ReportSeenItemsAsync(std::shared_ptr<AsyncContext> ctx) {
    // What this report carries; items viewed while it is in flight stay in
    // the list for the next report rather than counting as sent.
    const std::vector<Shop::ShopUnseenItem> sent = _seenItems;
    try {
        const auto session = RequireSession();
        PooledBuilder fbb = FlatBufferBuilderPool::Get();
        std::vector<flatbuffers::Offset<flatbuffers::String>> ids;
        ids.reserve(sent.size());
        for (const auto& item : sent)
            ids.push_back(fbb->CreateString(item.ItemId));
        const auto request = shop::CreateSetSeenItemsRequest(*fbb, fbb->CreateVector(ids));
        co_await session->SendAsync<shop::SetSeenItemsRequest, shop::SetSeenItemsResponse>(
            ctx, std::move(fbb), request);
    } catch (...) {
        if (!(ctx && ctx->IsCancelled()))
            Log::Warning("Failed to update seen items");
        co_return;
    }
    if (ctx && ctx->IsCancelled())
        co_return;
    UpdateIndicators(P::ShopItems, [&](const UnseenIndicators& held) { return held.RemoveSeenItems(sent); });
    for (const auto& item : sent)
        if (const auto it = std::find(_seenItems.begin(), _seenItems.end(), item); it != _seenItems.end())
            _seenItems.erase(it);
    if (_itemsUpdateContext == ctx)
        _itemsUpdateContext.reset();
}

}  // namespace ql::Indicators
