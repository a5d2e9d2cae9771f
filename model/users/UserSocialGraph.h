#pragma once

// What the follow, friend and block requests of the user manager return.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ql {

class User;
class UserProfile;
class UserStatus;

// What a follow request came to, as the server reports it.
enum class FollowOutcomeType : int8_t {
    Success = 0,
    SuccessWithFriendship = 1,
    FollowLimitReached = 2,
    Blocked = 3,
    FollowRequestSent = 4,
};

// A page of the signed-in user's friends who are online.
struct OnlineFriendsPage {
    std::vector<std::shared_ptr<User>> Friends;
    bool HasMore = false;
};

// A page of a user's friends.
struct FriendsPage {
    std::vector<std::shared_ptr<UserStatus>> Friends;
    bool HasMore = false;
};

// A page of blocked users and the cursor of the next one; none when the
// server names no next page.
struct BlockedUsersPage {
    std::vector<std::shared_ptr<User>> Users;
    std::optional<std::string> NextCursor;
};

}  // namespace ql
