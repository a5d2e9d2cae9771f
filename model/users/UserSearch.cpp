#include <utility>

#include "base/Task.h"
#include "model/users/SocialGraphSteps.h"
#include "model/users/UserManager.h"
#include "model/users/UserSearchResult.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/UserRequests.h"
#include "protocol/User_generated.h"

namespace ql {

namespace {

using social_graph::CachedUsers;
using social_graph::RequireSession;

}  // namespace

// --- Requests ----------------------------------------------------------------

base::Task<> UserManager::RemoveFriendSuggestionAsync(std::shared_ptr<AsyncContext> ctx, std::string userId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = user_fbs::CreateRemoveFriendSuggestionRequest(*builder, id);
    co_await session->SendAsync<user_fbs::RemoveFriendSuggestionRequest, user_fbs::RemoveFriendSuggestionResponse>(
        std::move(ctx), std::move(builder), request);
}

base::Task<std::vector<std::shared_ptr<User>>> UserManager::AutocompleteUsers(
    std::shared_ptr<AsyncContext> ctx, std::string searchString, std::optional<std::vector<std::string>> userIds) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto text = builder->CreateString(searchString);
    const auto ids = userIds ? builder->CreateVectorOfStrings(*userIds)
                             : flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>();
    const auto request = user_fbs::CreateAutocompleteUsersRequest(*builder, text, ids);
    const auto response =
        co_await session->SendAsync<user_fbs::AutocompleteUsersRequest, user_fbs::AutocompleteUsersResponse>(
            std::move(ctx), std::move(builder), request);
    co_return CachedUsers(*this, response->results());
}

base::Task<std::vector<std::shared_ptr<User>>> UserManager::GetBatchUsers(std::shared_ptr<AsyncContext> ctx,
                                                                           std::vector<std::string> userIds) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto ids = builder->CreateVectorOfStrings(userIds);
    const auto request = user_fbs::CreateGetBatchUsersRequest(*builder, ids);
    const auto response = co_await session->SendAsync<user_fbs::GetBatchUsersRequest, user_fbs::GetBatchUsersResponse>(
        std::move(ctx), std::move(builder), request);
    co_return CachedUsers(*this, response->users());
}

}  // namespace ql
