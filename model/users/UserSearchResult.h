#pragma once

// What the user search, the suggestions and the friend finding return.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fbs::feed {
struct UserSuggestion;
}  // namespace fbs::feed
namespace fbs::networking::socket::feed {
struct SearchUsersResponse;
}  // namespace fbs::networking::socket::feed

namespace ql {

class FriendSuggestion;
class Post;
class UserStatus;

// Where a friend suggestion comes from.
enum class FriendSuggestionType : uint8_t {
    Contact = 0,
    Recommended = 1,
};

// A user suggested to follow, with the posts shown beside them.
class UserSuggestion {
public:
    // The suggestion must carry its user's status (InvalidOperationException
    // otherwise); the user lands in the user cache.
    explicit UserSuggestion(const fbs::feed::UserSuggestion& suggestion);

    const std::shared_ptr<ql::UserStatus>& UserStatus() const { return _userStatus; }
    // None until the feed's posts are modelled on the client; then none also
    // for a suggestion without posts.
    const std::optional<std::vector<std::shared_ptr<Post>>>& Posts() const { return _posts; }

private:
    std::shared_ptr<ql::UserStatus> _userStatus;
    std::optional<std::vector<std::shared_ptr<Post>>> _posts;
};

// A page of the user search. A list the answer does not fill stays none;
// one it fills with nothing is empty.
class UserSearchResult {
public:
    using Statuses = std::vector<std::shared_ptr<UserStatus>>;
    using Suggestions = std::vector<std::shared_ptr<UserSuggestion>>;

    UserSearchResult() = default;
    // The recent users, the matches and the suggestions, in the answer's
    // order.
    explicit UserSearchResult(const fbs::networking::socket::feed::SearchUsersResponse& response);
    // Only the suggestions and whether more follow.
    static UserSearchResult FromSuggested(const fbs::networking::socket::feed::SearchUsersResponse& response);

    const std::optional<Statuses>& Recent() const { return _recent; }
    void SetRecent(std::optional<Statuses> recent) { _recent = std::move(recent); }
    const std::optional<Statuses>& SearchResult() const { return _searchResult; }
    void SetSearchResult(std::optional<Statuses> result) { _searchResult = std::move(result); }
    const std::optional<Suggestions>& Suggested() const { return _suggested; }
    void SetSuggested(std::optional<Suggestions> suggested) { _suggested = std::move(suggested); }
    bool HasMore() const { return _hasMore; }
    void SetHasMore(bool hasMore) { _hasMore = hasMore; }

private:
    std::optional<Statuses> _recent;
    std::optional<Statuses> _searchResult;
    std::optional<Suggestions> _suggested;
    bool _hasMore = false;
};

// A page of friend suggestions and the cursor of the next one; none when
// the server names no next page.
struct FriendSuggestionsPage {
    std::vector<std::shared_ptr<FriendSuggestion>> Suggestions;
    std::optional<std::string> NextPageId;
};

}  // namespace ql
