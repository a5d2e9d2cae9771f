/*
 * Turns a status table into the local user's relation to another user by resolving the manager,
 * copying the table's fields and then deriving one follow state from the flags.
 */
#include "model/users/UserStatus.h"

#include "base/Exceptions.h"
#include "model/users/UserManager.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::shared_ptr<UserManager> LoadedUsers(const fbs::user::UserStatus& status) {
    // A table without a user needs no manager, so a missing manager is an error only past this
    // check.
    if (!status.user())
        return nullptr;
    auto manager = UserManager::Instance();
    if (!manager)
        throw base::InvalidOperationException("The user manager is not loaded; a status cannot name its user.");
    return manager;
}

}  // namespace

UserStatus::UserStatus(const fbs::user::UserStatus& status) {
    // The temporary shared_ptr lives until the end of this statement, which keeps the manager
    // alive while Read uses the raw pointer.
    Read(status, LoadedUsers(status).get());
}

UserStatus::UserStatus(const fbs::user::UserStatus& status, UserManager& users) {
    Read(status, &users);
}

void UserStatus::Read(const fbs::user::UserStatus& status, UserManager* users) {
    // This check also guards users, which is null when LoadedUsers found no user in the table.
    if (status.user())
        _user = users->GetUser(status);
    if (const auto* room = status.active_room())
        _activeRoomAddress.emplace(*room);
    _isFollower = status.is_follower();
    _isFollowedByMe = status.is_following();
    _isBlocked = status.is_blocked();
    _isWaitingForRequest = status.waiting_on_request();
    _isSpectating = status.is_spectating();
    _followState = DeriveFollowState(_isWaitingForRequest, _isBlocked, _isFollower, _isFollowedByMe);
}

UserFollowState UserStatus::DeriveFollowState(bool isWaitingForRequest, bool isBlocked, bool isFollower,
                                              bool isFollowedByMe) {
    if (isWaitingForRequest)
        return UserFollowState::Requested;
    if (isBlocked)
        return UserFollowState::Blocked;
    // Tested before the single follows, or two users who follow each other would come out as
    // Follower.
    if (isFollower && isFollowedByMe)
        return UserFollowState::Friends;
    if (isFollower)
        return UserFollowState::Follower;
    if (isFollowedByMe)
        return UserFollowState::Following;
    return UserFollowState::None;
}

}  // namespace ql
