/*
 * Carries the friend, follow and block requests of the user manager, each a coroutine that sends
 * one request over the session. Friends and follows come back as statuses, after the answer's
 * descriptors have gone to Prepopulate; online friends, follow requests and blocked users come
 * back as users resolved against this manager. The friend lists are paged by number, the others by
 * the id of a last user. Blocking also updates the cached user and then dispatches a signal, in
 * that order.
 */
#include <utility>

#include "app/signals/UserBlocked.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/AsyncContext.h"
#include "model/users/SocialGraphSteps.h"
#include "model/users/UserManager.h"
#include "model/users/UserProfile.h"
#include "model/users/UserStatus.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/UserRequests.h"
#include "protocol/User_generated.h"
#include "protocol/feed/FeedAnswers.h"
#include "protocol/feed/FeedRequests.h"

namespace ql {

namespace {

using social_graph::CachedUsers;
using social_graph::NoValue;
using social_graph::OptionalString;
using social_graph::OptionalText;
using social_graph::RequireSession;
using social_graph::Statuses;

// Friends are paged by one byte on the wire.
uint8_t FriendsPageIndex(int page) {
    // Checked before the cast, which would wrap: 256 would become 0 and -1 would become 255, each
    // a valid but different page. 0 and 255 themselves pass.
    if (page < 0 || page > 255)
        throw base::ArgumentOutOfRangeException("Friends are paged from 0 to 255.", base::Parameter{"page"});
    return static_cast<uint8_t>(page);
}

}  // namespace

base::Task<OnlineFriendsPage> UserManager::GetOnlineFriendsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                 int page) {
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = UserRequests::OnlineFriends(*builder, page);
    const auto session = RequireSession();
    const auto response =
        co_await session->SendAsync<user_fbs::GetOnlineFriendsRequest, user_fbs::GetOnlineFriendsResponse>(
            std::move(ctx), std::move(builder), request);
    OnlineFriendsPage result;
    // The manager is used again after the co_await, so it must stay alive until the answer has
    // come.
    result.Friends = CachedUsers(*this, response->friends());
    result.HasMore = response->has_more();
    co_return result;
}

base::Task<FriendsPage> UserManager::GetFriendsAsync(std::shared_ptr<AsyncContext> ctx, std::string userId,
                                                     int page) {
    // Runs first, so a page out of range throws before a session or a builder is taken.
    const auto index = FriendsPageIndex(page);
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = FeedRequests::FriendsPage(*builder, userId, index);
    const auto response =
        co_await session->SendAsync<feed_fbs::GetFriendsRequest, FeedAnswer<feed_fbs::GetFriendsRequest>>(
            std::move(ctx), std::move(builder), request);
    social_graph::Prepopulate(response->descriptors());
    FriendsPage result;
    result.Friends = Statuses(response->friends());
    result.HasMore = response->has_more();
    co_return result;
}

base::Task<std::vector<std::shared_ptr<UserStatus>>> UserManager::GetFollowsAsync(
    std::shared_ptr<AsyncContext> ctx, std::string userId, bool isFollowers,
    std::optional<std::string> lastUserId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The view borrows from lastUserId, a by-value parameter that lives in the coroutine frame, so
    // it stays valid while the request is written.
    const std::optional<std::string_view> cursor =
        lastUserId ? std::optional<std::string_view>(*lastUserId) : std::nullopt;
    // Both directions go out as the same request type, so one SendAsync call serves them and the
    // choice is made in the table alone.
    const auto request = isFollowers ? FeedRequests::FollowersPage(*builder, userId, cursor)
                                     : FeedRequests::FollowingPage(*builder, userId, cursor);
    const auto response =
        co_await session->SendAsync<feed_fbs::GetFollowsRequest, FeedAnswer<feed_fbs::GetFollowsRequest>>(
            std::move(ctx), std::move(builder), request);
    social_graph::Prepopulate(response->descriptors());
    // The list comes without a cursor or a flag for more, so the caller has to supply lastUserId
    // for the next page itself.
    co_return Statuses(response->follows());
}

base::Task<FollowOutcomeType> UserManager::RequestFollow(std::shared_ptr<AsyncContext> ctx,
                                                         std::string userId, bool follow) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = feed_fbs::CreateFollowUserRequest(*builder, id, follow);
    const auto response =
        co_await session->SendAsync<feed_fbs::FollowUserRequest, FeedAnswer<feed_fbs::FollowUserRequest>>(
            std::move(ctx), std::move(builder), request);
    // The number is cast as it comes, so 4 becomes FollowRequestSent. A reached limit (2) or a
    // block (3) is thus a normal return value, not an exception, and the caller must look at it.
    // No UserStatus is changed here.
    co_return static_cast<FollowOutcomeType>(response->outcome());
}

base::Task<> UserManager::RespondToFollowRequest(std::shared_ptr<AsyncContext> ctx, std::string userId,
                                                 bool follow) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = feed_fbs::CreateRespondToFollowRequestRequest(*builder, id, follow);
    // Awaited for completion alone; the content of the answer is not read.
    co_await session->SendAsync<feed_fbs::RespondToFollowRequestRequest,
                                FeedAnswer<feed_fbs::RespondToFollowRequestRequest>>(
        std::move(ctx), std::move(builder), request);
}

base::Task<std::vector<std::shared_ptr<User>>> UserManager::GetFollowRequests(
    std::shared_ptr<AsyncContext> ctx, std::optional<std::string> lastUserId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const std::optional<std::string_view> cursor =
        lastUserId ? std::optional<std::string_view>(*lastUserId) : std::nullopt;
    const auto request = FeedRequests::FollowRequestsPage(*builder, cursor);
    const auto response =
        co_await session
            ->SendAsync<feed_fbs::GetFollowRequestsRequest, FeedAnswer<feed_fbs::GetFollowRequestsRequest>>(
                std::move(ctx), std::move(builder), request);
    co_return CachedUsers(*this, response->users());
}

base::Task<> UserManager::RemoveFollowerAsync(std::string userId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = feed_fbs::CreateRemoveFollowerRequest(*builder, id);
    // There is no context parameter, so the current one is read here, before the body's first
    // suspension.
    co_await session->SendAsync<feed_fbs::RemoveFollowerRequest, FeedAnswer<feed_fbs::RemoveFollowerRequest>>(
        AsyncContext::Current(), std::move(builder), request);
}

base::Task<BlockedUsersPage> UserManager::GetBlockedUsers(std::shared_ptr<AsyncContext> ctx,
                                                          std::optional<std::string> lastUserId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto cursor = OptionalText(*builder, lastUserId);
    const auto request = user_fbs::CreateGetBlockedUsersRequest(*builder, cursor);
    const auto response =
        co_await session->SendAsync<user_fbs::GetBlockedUsersRequest, user_fbs::GetBlockedUsersResponse>(
            std::move(ctx), std::move(builder), request);
    BlockedUsersPage result;
    result.Users = CachedUsers(*this, response->blocked_users());
    // Goes back in as lastUserId to ask for the next page.
    result.NextCursor = OptionalString(response->last_blocked_id());
    co_return result;
}

base::Task<std::shared_ptr<UserProfile>> UserManager::BlockUserAsync(std::shared_ptr<AsyncContext> ctx,
                                                                     std::string userId, bool block) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = user_fbs::CreateBlockUserRequest(*builder, id, block);
    const auto response =
        co_await session->SendAsync<user_fbs::BlockUserRequest, user_fbs::BlockUserResponse>(
            std::move(ctx), std::move(builder), request);
    if (!response->profile())
        NoValue();
    auto profile = std::make_shared<UserProfile>(*response->profile());
    const auto& status = profile->Status();
    // The user is dereferenced below. Failing at this point means that an answer without one
    // reaches neither the cache update nor the signal.
    if (!status || !status->GetUser())
        NoValue();
    std::shared_ptr<User> cached;
    // Just a user that TryGetUser finds is updated. The flag comes from the server's answer, not
    // from the block argument.
    if (TryGetUser(status->GetUser()->Id(), cached))
        cached->UpdateBlocked(status->IsBlocked());
    // Dispatched after the cache update, so a listener that reads the cached user finds the flag
    // already set. The signal carries the block argument as requested: true for a block, false for
    // lifting one.
    Signal<>::Dispatch(UserBlocked{status->GetUser(), block});
    co_return profile;
}

}  // namespace ql
