/*
 * Finds out which referral brought an install, looks up the inviter, and runs the signed-in user's
 * invitation requests. The deep link arrives as a signal that completes _deeplinkSource;
 * GetDeeplinkInfoAsync waits on that source and stores the outcome in _deeplinkInfo, with
 * _deeplinkInfoSet marking it as settled. LoadAsync must have run before that wait, and Unload
 * cancels it. The inviter lookup goes through HttpManager, while the other requests go through Ask
 * and need a session. The helpers at the top turn protocol tables into models and tolerate absent
 * tables and lists.
 */
#include "model/users/Referrals.h"

#include <utility>

#include "app/commands/IAppCommandScheduler.h"
#include "app/commands/OpenRewardPopup.h"
#include "app/links/DeepLinkParser.h"
#include "app/signals/SessionBegin.h"
#include "base/CancellationTokenSource.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "base/Tasks.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorPrepopulation.h"
#include "model/items/GameItem.h"
#include "model/items/GameItems.h"
#include "model/users/ReferralRewardClaimed.h"
#include "model/users/UserManager.h"
#include "net/HttpException.h"
#include "net/HttpManager.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "platform/analytics/AttributionDeeplinkResolved.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

namespace http = fbs::networking::http;
namespace invite = fbs::networking::socket::user::invite;

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("referral requests cannot be sent");
}

// Throws instead of returning null, so callers can dereference the result at once. They call it
// after their answer has arrived, so a missing manager fails the task when the request has already
// been sent.
std::shared_ptr<UserManager> RequireUsers() {
    auto users = UserManager::Instance();
    if (!users)
        throw base::InvalidOperationException(
            "The user manager is not loaded; invited users cannot be read.");
    return users;
}

// Sends one session request and returns the typed answer. The request offset means something only
// inside the builder it was created in, so the two are passed together and the builder is handed
// over by move. The session is held in a local, which keeps it alive until the answer comes.
template <class Request, class Response>
base::Task<TableView<Response>> Ask(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    const auto session = RequireSession();
    co_return co_await session->SendAsync<Request, Response>(AsyncContext::Current(), std::move(builder),
                                                             request);
}

std::shared_ptr<GameItem> ItemOf(const fbs::item::GameItem* record) {
    return record ? std::make_shared<GameItem>(*record, false) : nullptr;
}

// Null stays null, so a caller can tell an answer without status from a status with 0 recruits.
std::shared_ptr<const ReferralStatus> StatusOf(const invite::ReferralStatus* table) {
    return table ? std::make_shared<const ReferralStatus>(*table) : nullptr;
}

// Keeps the list's order, which ReferralStatus::MaxRecruits relies on when it takes the last
// threshold: rewards at 1, 5 and 10 recruits give 10.
std::vector<ReferralReward> RewardsOf(const invite::ReferralStatus& table) {
    std::vector<ReferralReward> rewards;
    if (const auto* list = table.rewards()) {
        rewards.reserve(list->size());
        for (const auto* reward : *list)
            if (reward)
                rewards.emplace_back(*reward);
    }
    return rewards;
}

// Resolves the records through the user manager instead of building users here. Null records are
// skipped, so the result can be shorter than the list, and an absent list gives an empty result.
std::vector<std::shared_ptr<User>> UsersOf(
    UserManager& users, const flatbuffers::Vector<flatbuffers::Offset<fbs::user::User>>* list) {
    std::vector<std::shared_ptr<User>> result;
    if (!list)
        return result;
    result.reserve(list->size());
    for (const auto* record : *list)
        if (record)
            result.push_back(users.GetUser(*record));
    return result;
}

}  // namespace

// --- Models ------------------------------------------------------------------

ReferralReward::ReferralReward(const invite::ReferralReward& table)
    : Id(table.id() ? table.id()->str() : std::string()),
      Reward(ItemOf(table.reward())),
      AwardsAt(table.awards_at()),
      IsClaimed(table.is_claimed()) {}

ReferralReward::ReferralReward(std::string id, std::shared_ptr<GameItem> reward, uint32_t awardsAt,
                               bool isClaimed)
    : Id(std::move(id)), Reward(std::move(reward)), AwardsAt(awardsAt), IsClaimed(isClaimed) {}

// Rewards is const and cannot be filled in the constructor body, so RewardsOf builds the whole
// vector for the initializer.
ReferralStatus::ReferralStatus(const invite::ReferralStatus& table)
    : NumRecruited(table.num_recruited()), Rewards(RewardsOf(table)) {}

ReferralStatus::ReferralStatus(uint32_t numRecruited, std::vector<ReferralReward> rewards)
    : NumRecruited(numRecruited), Rewards(std::move(rewards)) {}

InviteGift::InviteGift(const invite::InviteGift& table) : Rewards(ReadGameItems(table.items())) {}
InviteGift::InviteGift(std::vector<GameItem> rewards) : Rewards(std::move(rewards)) {}
// Defined here because the header only forward-declares GameItem, and destroying the vector needs
// the complete type.
InviteGift::~InviteGift() = default;

// --- The module --------------------------------------------------------------

ReferralsManager::ReferralsManager() = default;
// The unique_ptr to the deep link source needs the complete TaskCompletionSource to delete it, and
// the header only declares that template.
ReferralsManager::~ReferralsManager() = default;

// The fresh source and the cleared answer come before the listeners, because both handlers work on
// this state. Clearing the flag also lets a reload after Unload settle the question anew.
base::Task<> ReferralsManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    _deeplinkSource = std::make_unique<DeeplinkSource>();
    _deeplinkInfo.reset();
    _deeplinkInfoSet = false;
    Signal<>::AddListener<AttributionDeeplinkResolved>(
        {this, &ReferralsManager::OnAttributionDeeplinkResolved});
    Signal<>::AddListener<SessionBegin>({this, &ReferralsManager::OnSessionBegin});
    co_return;
}

// Listeners go first, so no signal reaches the module while its state is taken down. Cancelling
// before the reset is what ends a pending GetDeeplinkInfoAsync, which holds its own copy of the
// source.
void ReferralsManager::Unload() {
    Signal<>::RemoveListener<SessionBegin>({this, &ReferralsManager::OnSessionBegin});
    Signal<>::RemoveListener<AttributionDeeplinkResolved>(
        {this, &ReferralsManager::OnAttributionDeeplinkResolved});
    if (_deeplinkSource) {
        _deeplinkSource->TrySetCanceled();
        _deeplinkSource.reset();
    }
    _deeplinkInfo.reset();
    _deeplinkInfoSet = false;
}

void ReferralsManager::OnAttributionDeeplinkResolved(const AttributionDeeplinkResolved& signal) {
    // Once an answer is settled, a link that resolves late is ignored.
    if (_deeplinkInfoSet || !_deeplinkSource)
        return;
    const auto link = DeepLinkParser::Parse(signal.DeeplinkUrl);
    // A link that cannot be parsed counts as no referral. The source is still completed, with no
    // code, so a waiting caller need not sit out the time-out.
    const bool isReferral = link && link->Path == ReferralLinkPath;
    if (!isReferral || !signal.Passthrough || signal.Passthrough->empty())
        _deeplinkSource->TrySetResult(std::optional<std::string>());
    else
        _deeplinkSource->TrySetResult(signal.Passthrough);
}

// Settles the answer as none, also replacing a code found earlier. The source is not completed
// here, so a call already waiting wakes by the link or the time-out and then finds the flag set.
void ReferralsManager::OnSessionBegin(const SessionBegin&) {
    // A signed-in user was not brought by this install's link.
    SetDeeplinkInfo(nullptr);
}

// The flag is needed beside the pointer because null is a valid answer: it tells "no referral"
// from "not settled yet".
void ReferralsManager::SetDeeplinkInfo(std::shared_ptr<const ReferralDeeplinkInfo> info) {
    _deeplinkInfo = std::move(info);
    _deeplinkInfoSet = true;
}

base::Task<std::shared_ptr<const ReferralDeeplinkInfo>> ReferralsManager::GetDeeplinkInfoAsync() {
    if (_deeplinkInfoSet)
        co_return _deeplinkInfo;
    if (!_deeplinkSource)
        throw base::InvalidOperationException("The referrals module is not loaded.");
    // Copied because Unload destroys the member while this coroutine may be suspended.
    const DeeplinkSource source = *_deeplinkSource;
    const auto context = AsyncContext::Current();
    // Linking to the caller's token lets a cancelled caller end the delay early. Without a context
    // the timer has a source of its own.
    auto timerCancel =
        context ? base::CancellationTokenSource::CreateLinkedTokenSource({context->CancellationToken()})
                : base::CancellationTokenSource();
    const base::Task<std::optional<std::string>> resolved = source.GetTask();
    if (!resolved.IsCompleted()) {
        // The constant is in seconds and the delay in milliseconds: 2 * 1000 = 2000.
        const std::vector<base::Task<>> either{
            base::Delay(DeeplinkResolvingTimeoutInSeconds * 1000, timerCancel.Token()), resolved};
        co_await base::WhenAny(either);
        // When the link wins the race, say after 500 ms, this stops the delay that would otherwise
        // run on for 1500 ms.
        timerCancel.Cancel();
    }
    // An unload cancelled the source: Result throws its cancellation.
    std::optional<std::string> code;
    // After a time-out the task is still open, so its result is not asked for and code stays
    // empty.
    if (resolved.IsCompleted())
        code = resolved.Result();
    // Another call may have answered meanwhile; the first answer stands.
    if (_deeplinkInfoSet)
        co_return _deeplinkInfo;
    if (context && context->IsCancelled())
        code.reset();
    // None is stored as well, so later calls return at once instead of waiting another two
    // seconds.
    SetDeeplinkInfo(code && !code->empty() ? std::make_shared<const ReferralDeeplinkInfo>(*code) : nullptr);
    co_return _deeplinkInfo;
}

// Asks over HTTP, without a session, who owns a code. Only HttpException is turned into none;
// other exceptions, including those thrown by RequireUsers, fail the task.
base::Task<std::shared_ptr<const ReferralInfo>> ReferralsManager::GetReferralInfoAsync(
    std::string referralCode) {
    const auto httpManager = HttpManager::Instance();
    if (!httpManager)
        throw base::InvalidOperationException(
            "The HTTP manager is not loaded; referrals cannot be looked up.");
    auto builder = FlatBufferBuilderPool::Get();
    const auto code = builder->CreateString(referralCode);
    const auto request = http::CreateGetReferralInfoRequest(*builder, code);
    // Declared outside the try block so that the checks below can read it, while errors in those
    // steps stay out of the catch.
    HttpResponse response;
    try {
        response = co_await httpManager->SendAsync(AsyncContext::Current(), std::move(builder),
                                                   http::HTTPRequestContent::GetReferralInfoRequest,
                                                   request.Union());
    } catch (const HttpException&) {
        // An unknown code is answered with a status outside 2xx.
        co_return nullptr;
    }
    if (response.ResponseCode() != 200 || response.Payload().empty())
        co_return nullptr;
    const auto envelope = response.UnpackFlatBuffer();
    // The accessor gives null when the union holds another content type, which covers an error
    // response. The pointer leads into the unpacked buffer, so envelope has to stay in scope while
    // info is read.
    const auto* info = envelope.Root()->content_as_GetReferralInfoResponse();
    if (!info)
        co_return nullptr;
    // The reward and the inviter's outfit resolve from these.
    DescriptorPrepopulation::PrepopulateLoaded(info->descriptors());
    if (!info->inviter())
        co_return nullptr;
    auto inviter = RequireUsers()->GetUser(*info->inviter());
    co_return std::make_shared<const ReferralInfo>(std::move(inviter), ItemOf(info->reward()));
}

base::Task<std::shared_ptr<const ReferralStatus>> ReferralsManager::GetReferralStatusAsync() {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = invite::CreateGetInviteStatusRequest(*builder);
    const auto response = co_await Ask<invite::GetInviteStatusRequest, invite::GetInviteStatusResponse>(
        std::move(builder), request);
    co_return StatusOf(response->status());
}

base::Task<std::vector<std::shared_ptr<const InviteGift>>> ReferralsManager::GetInviteGiftsAsync() {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = invite::CreateGetInviteGiftsRequest(*builder);
    const auto response = co_await Ask<invite::GetInviteGiftsRequest, invite::GetInviteGiftsResponse>(
        std::move(builder), request);
    std::vector<std::shared_ptr<const InviteGift>> gifts;
    // An absent list and an empty one both give no gifts.
    if (const auto* list = response->invite_gifts()) {
        gifts.reserve(list->size());
        for (const auto* gift : *list)
            if (gift)
                gifts.push_back(std::make_shared<const InviteGift>(*gift));
    }
    co_return gifts;
}

base::Task<std::string> ReferralsManager::GetInviteLinkAsync(std::shared_ptr<const InviteGift> inviteGift) {
    auto builder = FlatBufferBuilderPool::Get();
    // Strings, tables and vectors must be finished before the table that refers to them is
    // started, so the items are serialized first, then their vector, then the request.
    std::vector<flatbuffers::Offset<fbs::item::GameItem>> items;
    if (inviteGift) {
        items.reserve(inviteGift->Rewards.size());
        for (const GameItem& item : inviteGift->Rewards)
            items.push_back(item.Serialize(*builder));
    }
    // The server requires the vector: a link without a gift has it empty.
    const auto rewards = builder->CreateVector(items);
    const auto request = invite::CreateCreateInviteLinkRequest(*builder, rewards);
    const auto response = co_await Ask<invite::CreateInviteLinkRequest, invite::CreateInviteLinkResponse>(
        std::move(builder), request);
    co_return response->link() ? response->link()->str() : std::string();
}

base::Task<GetUserInvitesResponse> ReferralsManager::GetUserInvitesAsync() {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = invite::CreateGetUserInvitesRequest(*builder);
    const auto response = co_await Ask<invite::GetUserInvitesRequest, invite::GetUserInvitesResponse>(
        std::move(builder), request);
    // Fetched once for both lists, so recruited and pending users resolve through the same
    // manager.
    const auto users = RequireUsers();
    GetUserInvitesResponse invites;
    invites.Recruited = UsersOf(*users, response->recruited());
    invites.Pending = UsersOf(*users, response->pending());
    co_return invites;
}

// Claims one reward and, if the answer carries an item, applies it in order: inventory, popup,
// then the signal that lowers the badge. A failed request throws at the wait, before any of these
// steps.
base::Task<std::shared_ptr<const ReferralStatus>> ReferralsManager::ClaimReferralRewardAsync(
    std::string rewardId) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(rewardId);
    const auto request = invite::CreateClaimReferralRewardRequest(*builder, id);
    const auto response =
        co_await Ask<invite::ClaimReferralRewardRequest, invite::ClaimReferralRewardResponse>(
            std::move(builder), request);
    // Read before the reward check because both ways out return it. It may be null even when a
    // reward was granted.
    auto status = StatusOf(response->status());
    // Nothing was granted: there is nothing to add or show, and the badge
    // still counts the reward.
    if (!response->reward())
        co_return status;
    // Cannot be null here, as the check above has ruled out the one case in which ItemOf returns
    // null; the dereference below depends on that.
    auto item = ItemOf(response->reward());
    Module<>::Get<InventoryManager>()->AddItem(*item);
    Module<>::Get<IAppCommandScheduler>()->Schedule(std::make_shared<OpenRewardPopup>(item, false));
    Signal<>::Dispatch(ReferralRewardClaimed{});
    co_return status;
}

}  // namespace ql
