// The user manager's ban requests of owned rooms. They live with the world
// models because the page they return is one; the users library never links
// this one.

#include <utility>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/async/AsyncContext.h"
#include "model/users/UserManager.h"
#include "model/worlds/BannedUsersResult.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/WorldRequests.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

// Both requests take their session here before anything else, so a refusal comes before a builder
// is taken from the pool.
std::shared_ptr<Session> LoadedSession() {
    return RequireLoadedSession("the ban request cannot be sent");
}

// The view points into the caller's string and must not outlive it. None stays none, while an
// empty string becomes a present, empty view.
std::optional<std::string_view> View(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

// Three entries always give three elements, because a missing entry adds a null instead of being
// skipped.
BannedUsersResult::BannedUsersResult(const world_fbs::GetBannedUsersResponse& response, UserManager& users) {
    if (const auto* entries = response.users()) {
        _users.reserve(entries->size());
        for (const auto* entry : *entries)
            _users.push_back(entry ? users.GetUser(entry->user()) : nullptr);
    }
    // An absent cursor stays none; the text is copied, so the result does not lean on the response
    // buffer.
    if (response.next_page_id())
        _nextPageId = response.next_page_id()->str();
}

// The strings are taken by value, so the coroutine owns them while it is suspended and the views
// made from them stay valid. The answer to either request is awaited but not read, so a caller
// learns of failure only through an exception.
base::Task<> UserManager::BanUserAsync(bool ban, std::string worldId, std::optional<std::string> ownedRoomId,
                                       std::string userId) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    if (ban) {
        const auto request = WorldRequests::Ban(*builder, worldId, View(ownedRoomId), userId);
        co_await session->SendAsync<world_fbs::BanUserRequest, world_fbs::BanUserResponse>(
            AsyncContext::Current(), std::move(builder), request);
    } else {
        const auto request = WorldRequests::Unban(*builder, worldId, View(ownedRoomId), userId);
        co_await session->SendAsync<world_fbs::UnbanUserRequest, world_fbs::UnbanUserResponse>(
            AsyncContext::Current(), std::move(builder), request);
    }
}

// To walk the whole list, pass the NextPageId of one result as the pageId of the next call, and
// stop when it is none.
base::Task<std::shared_ptr<BannedUsersResult>> UserManager::GetOwnedRoomBannedUsersAsync(
    std::string worldId, std::optional<std::string> ownedRoomId, std::optional<std::string> pageId) {
    const auto session = LoadedSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = WorldRequests::BannedUsers(*builder, worldId, View(ownedRoomId), View(pageId));
    const auto answer =
        co_await session->SendAsync<world_fbs::GetBannedUsersRequest, world_fbs::GetBannedUsersResponse>(
            AsyncContext::Current(), std::move(builder), request);
    // Built while the answer is still held, with this manager supplying the users.
    co_return std::make_shared<BannedUsersResult>(*answer, *this);
}

}  // namespace ql
