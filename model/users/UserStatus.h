#pragma once

#include <memory>
#include <optional>

#include "model/rooms/RoomAddress.h"
#include "model/users/UserExtensions.h"

namespace fbs::user {
struct UserStatus;
}

namespace ql {

class User;
class UserManager;

// The signed-in user's relation to another user: who follows whom, a block,
// a pending follow request and the room the user is in now. The follow
// state is derived once from the flags; afterwards only UpdateFollowState
// changes it, so a screen can show the outcome of a follow action without
// the flags pretending to know what the server now holds.
class UserStatus {
public:
    // The user comes from the loaded user manager's cache, updated from the
    // table (InvalidOperationException when the table names a user and no
    // manager is loaded). A table without a user gives a status without one.
    explicit UserStatus(const fbs::user::UserStatus& status);
    UserStatus(const fbs::user::UserStatus& status, UserManager& users);
    UserStatus() = default;

    // The first that applies: a pending request, a block, both follows, the
    // user following, the local user following; otherwise None.
    static UserFollowState DeriveFollowState(bool isWaitingForRequest, bool isBlocked, bool isFollower,
                                             bool isFollowedByMe);

    const std::shared_ptr<ql::User>& GetUser() const { return _user; }
    const std::optional<RoomAddress>& ActiveRoomAddress() const { return _activeRoomAddress; }
    bool IsFollower() const { return _isFollower; }
    bool IsFollowedByMe() const { return _isFollowedByMe; }
    bool IsBlocked() const { return _isBlocked; }
    bool IsWaitingForRequest() const { return _isWaitingForRequest; }
    bool IsSpectating() const { return _isSpectating; }
    UserFollowState FollowState() const { return _followState; }

    // Plain setters: the follow state is not derived again.
    void SetUser(std::shared_ptr<ql::User> user) { _user = std::move(user); }
    void SetActiveRoomAddress(std::optional<RoomAddress> address) { _activeRoomAddress = std::move(address); }
    void SetIsFollower(bool value) { _isFollower = value; }
    void SetIsFollowedByMe(bool value) { _isFollowedByMe = value; }
    void SetIsBlocked(bool value) { _isBlocked = value; }
    void SetIsWaitingForRequest(bool value) { _isWaitingForRequest = value; }
    void SetIsSpectating(bool value) { _isSpectating = value; }
    // Sets the state alone; the flags stay as they are.
    void UpdateFollowState(UserFollowState followState) { _followState = followState; }

private:
    void Read(const fbs::user::UserStatus& status, UserManager* users);

    std::shared_ptr<ql::User> _user;
    std::optional<RoomAddress> _activeRoomAddress;
    bool _isFollower = false;
    bool _isFollowedByMe = false;
    bool _isBlocked = false;
    bool _isWaitingForRequest = false;
    bool _isSpectating = false;
    UserFollowState _followState = UserFollowState::None;
};

}  // namespace ql
