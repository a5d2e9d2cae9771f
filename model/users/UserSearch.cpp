/*
 * Sends the user manager's search, suggestion, friend-finding, autocomplete, batch and recent-user
 * requests and turns the answers into models. A request takes the session, writes its table into a
 * pooled FlatBuffers builder, moves context and builder into SendAsync and reads the answer after
 * the co_await. The paged search and both follow suggestions share one search request and differ
 * in how much of its answer they keep. Search, friend finding and recent users pass the answer's
 * descriptors to Prepopulate before they build models.
 */
#include <utility>

#include "base/Task.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/SocialGraphSteps.h"
#include "model/users/UserManager.h"
#include "model/users/UserSearchResult.h"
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

// An absent list and an empty one both come back as an empty vector, so Suggested() holds a value
// whichever way a result is built from an answer.
UserSearchResult::Suggestions SuggestionsOf(const feed_fbs::SearchUsersResponse& response) {
    UserSearchResult::Suggestions suggestions;
    const auto* tables = response.suggested();
    if (!tables)
        return suggestions;
    suggestions.reserve(tables->size());
    for (const auto* table : *tables) {
        // The entry is dereferenced below, so a null one must end in NoValue; it is not skipped,
        // and one such entry fails the whole list.
        if (!table)
            NoValue();
        suggestions.push_back(std::make_shared<UserSuggestion>(*table));
    }
    return suggestions;
}

base::Task<TableView<feed_fbs::SearchUsersResponse>> Search(std::shared_ptr<AsyncContext> ctx,
                                                            std::string text, int page) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // The request is an offset into this builder, so the two must go into the same SendAsync call,
    // and the table must be written before the builder is moved away.
    const auto request = FeedRequests::SearchUsers(*builder, text, page);
    auto response =
        co_await session->SendAsync<feed_fbs::SearchUsersRequest, FeedAnswer<feed_fbs::SearchUsersRequest>>(
            std::move(ctx), std::move(builder), request);
    // Done once here, so the callers find the descriptors already handed over when they start to
    // build models.
    social_graph::Prepopulate(response->descriptors());
    co_return response;
}

}  // namespace

// --- Models ------------------------------------------------------------------

UserSuggestion::UserSuggestion(const fbs::feed::UserSuggestion& suggestion) {
    if (!suggestion.user())
        NoValue();
    // This constructor looks up the loaded user manager and throws when the status names a user
    // and no manager is loaded. A status without a user is accepted, so GetUser() can still be
    // null. The ql:: is needed because the class has a method named UserStatus.
    _userStatus = std::make_shared<ql::UserStatus>(*suggestion.user());
}

// The function is qualified because Statuses inside this class names the vector alias.
UserSearchResult::UserSearchResult(const feed_fbs::SearchUsersResponse& response)
    : _recent(social_graph::Statuses(response.recent())),
      _searchResult(social_graph::Statuses(response.result())),
      _suggested(SuggestionsOf(response)),
      _hasMore(response.has_more()) {}

// Starting from the default constructor leaves Recent() and SearchResult() none, even if the
// answer carries those lists.
UserSearchResult UserSearchResult::FromSuggested(const feed_fbs::SearchUsersResponse& response) {
    UserSearchResult result;
    result._suggested = SuggestionsOf(response);
    result._hasMore = response.has_more();
    return result;
}

// --- Requests ----------------------------------------------------------------

base::Task<UserSearchResult> UserManager::SearchUsersAsync(std::shared_ptr<AsyncContext> ctx,
                                                           std::string query, int page) {
    const auto response = co_await Search(std::move(ctx), std::move(query), page);
    co_return UserSearchResult(*response);
}

base::Task<UserSearchResult> UserManager::GetSuggestedFollowersAsync(std::shared_ptr<AsyncContext> ctx,
                                                                     int page) {
    const auto response = co_await Search(std::move(ctx), std::string(), page);
    co_return UserSearchResult::FromSuggested(*response);
}

base::Task<std::shared_ptr<UserSuggestion>> UserManager::GetSuggestedFollowerAsync(
    std::shared_ptr<AsyncContext> ctx) {
    const auto response = co_await Search(std::move(ctx), std::string(), 0);
    const auto* suggested = response->suggested();
    // Having no suggestion is a normal outcome and gives a null pointer, while a null entry in a
    // filled list is an error. Of 10 suggestions on page 0, just entry 0 becomes a model.
    if (!suggested || suggested->size() == 0)
        co_return nullptr;
    const auto* first = suggested->Get(0);
    if (!first)
        NoValue();
    co_return std::make_shared<UserSuggestion>(*first);
}

base::Task<FriendSuggestionsPage> UserManager::FindFriendsAsync(std::shared_ptr<AsyncContext> ctx,
                                                                std::optional<std::string> query,
                                                                std::optional<std::string> page,
                                                                FriendSuggestionType type) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    // Both strings are written before the request table is started, since FlatBuffers does not
    // allow a string to be created while a table is open.
    const auto text = OptionalText(*builder, query);
    const auto cursor = OptionalText(*builder, page);
    // The type crosses by number, Contact as 0 and Recommended as 1, so the two enums must keep
    // the same values.
    const auto request = user_fbs::CreateFindFriendsRequest(
        *builder, text, cursor, static_cast<user_fbs::FriendSuggestionType>(type));
    const auto response =
        co_await session->SendAsync<user_fbs::FindFriendsRequest, user_fbs::FindFriendsResponse>(
            std::move(ctx), std::move(builder), request);
    social_graph::Prepopulate(response->descriptors());
    FriendSuggestionsPage result;
    if (const auto* results = response->results()) {
        result.Suggestions.reserve(results->size());
        for (const auto* suggestion : *results) {
            if (!suggestion)
                NoValue();
            result.Suggestions.push_back(std::make_shared<FriendSuggestion>(*suggestion));
        }
    }
    result.NextPageId = OptionalString(response->next_page_id());
    co_return result;
}

base::Task<> UserManager::RemoveFriendSuggestionAsync(std::shared_ptr<AsyncContext> ctx, std::string userId) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto id = builder->CreateString(userId);
    const auto request = user_fbs::CreateRemoveFriendSuggestionRequest(*builder, id);
    co_await session
        ->SendAsync<user_fbs::RemoveFriendSuggestionRequest, user_fbs::RemoveFriendSuggestionResponse>(
            std::move(ctx), std::move(builder), request);
}

base::Task<std::vector<std::shared_ptr<User>>> UserManager::AutocompleteUsers(
    std::shared_ptr<AsyncContext> ctx, std::string searchString,
    std::optional<std::vector<std::string>> userIds) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto text = builder->CreateString(searchString);
    // None becomes a null offset, which FlatBuffers leaves out of the table, while an empty list
    // is written as a vector of length 0, so the two stay distinct in the request.
    const auto ids =
        userIds ? builder->CreateVectorOfStrings(*userIds)
                : flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>>();
    const auto request = user_fbs::CreateAutocompleteUsersRequest(*builder, text, ids);
    const auto response =
        co_await session->SendAsync<user_fbs::AutocompleteUsersRequest, user_fbs::AutocompleteUsersResponse>(
            std::move(ctx), std::move(builder), request);
    // The manager is used again after the co_await, so it must outlive the request.
    co_return CachedUsers(*this, response->results());
}

base::Task<std::vector<std::shared_ptr<User>>> UserManager::GetBatchUsers(std::shared_ptr<AsyncContext> ctx,
                                                                          std::vector<std::string> userIds) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto ids = builder->CreateVectorOfStrings(userIds);
    const auto request = user_fbs::CreateGetBatchUsersRequest(*builder, ids);
    const auto response =
        co_await session->SendAsync<user_fbs::GetBatchUsersRequest, user_fbs::GetBatchUsersResponse>(
            std::move(ctx), std::move(builder), request);
    co_return CachedUsers(*this, response->users());
}

base::Task<std::vector<std::shared_ptr<UserStatus>>> UserManager::GetRecentUsersAsync(
    std::shared_ptr<AsyncContext> ctx) {
    const auto session = RequireSession();
    auto builder = FlatBufferBuilderPool::Get();
    const auto request = user_fbs::CreateGetRecentUsersRequest(*builder);
    const auto response =
        co_await session->SendAsync<user_fbs::GetRecentUsersRequest, user_fbs::GetRecentUsersResponse>(
            std::move(ctx), std::move(builder), request);
    social_graph::Prepopulate(response->descriptors());
    // Statuses carry the relation to a user, where the autocomplete and batch requests give plain
    // users.
    co_return Statuses(response->users());
}

}  // namespace ql
