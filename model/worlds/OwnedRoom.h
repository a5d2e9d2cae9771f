#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace fbs::world {
struct OwnedRoom;
struct OwnedRoomAccess;
}  // namespace fbs::world

namespace ql {

class User;
class UserManager;

// The audiences a room owner can let in; the settings screen lists them in
// this order.
enum class OwnedRoomAccessPolicy : int32_t {
    Everyone = 0,
    Friends = 1,
    Followers = 2,
    MyCrew = 3,
};

// Who may enter a rented room: everyone, or any mix of the owner's friends,
// followers and crew.
class OwnedRoomAccess {
public:
    OwnedRoomAccess() = default;
    explicit OwnedRoomAccess(const fbs::world::OwnedRoomAccess& table);
    OwnedRoomAccess(bool all, bool friends, bool followers, bool crew);
    // Each flag is set when its policy is among the ticked ones.
    explicit OwnedRoomAccess(std::span<const OwnedRoomAccessPolicy> policies);

    bool All() const { return _all; }
    bool Friends() const { return _friends; }
    bool Followers() const { return _followers; }
    bool Crew() const { return _crew; }

private:
    bool _all = false;
    bool _friends = false;
    bool _followers = false;
    bool _crew = false;
};

// A room a user rents inside a world, hosted for gold until ExpiresAt. The
// users it names are the user manager's shared objects.
class OwnedRoom {
public:
    using Users = std::vector<std::shared_ptr<User>>;

    // Throws InvalidOperationException when the table has no access: a room
    // whose audience is unknown could not be shown or edited truthfully.
    OwnedRoom(const fbs::world::OwnedRoom& table, UserManager& users);

    const std::string& Id() const { return _id; }
    const std::string& Title() const { return _title; }
    // A content language code.
    const std::string& Language() const { return _language; }
    int32_t MaxUsers() const { return _maxUsers; }
    const OwnedRoomAccess& Access() const { return _access; }
    const Users& Moderators() const { return _moderators; }
    void SetModerators(Users value) { _moderators = std::move(value); }
    const base::DateTime& ExpiresAt() const { return _expiresAt; }
    bool Expired() const { return _expired; }
    const std::string& Description() const { return _description; }
    bool WillAutoRenew() const { return _willAutoRenew; }
    // None when the server did not name the owner.
    const std::shared_ptr<User>& Owner() const { return _owner; }
    const base::DateTime& CreatedAt() const { return _createdAt; }
    bool IsFavorited() const { return _isFavorited; }
    void UpdateIsFavorited(bool isFavorited) { _isFavorited = isFavorited; }
    bool Requires18Plus() const { return _requires18Plus; }
    void SetRequires18Plus(bool value) { _requires18Plus = value; }
    int32_t MonthlyHostPrice() const { return _monthlyHostPrice; }
    void SetMonthlyHostPrice(int32_t value) { _monthlyHostPrice = value; }

private:
    std::string _id;
    std::string _title;
    std::string _language;
    int32_t _maxUsers = 0;
    OwnedRoomAccess _access;
    Users _moderators;
    base::DateTime _expiresAt;
    bool _expired = false;
    std::string _description;
    bool _willAutoRenew = false;
    std::shared_ptr<User> _owner;
    base::DateTime _createdAt;
    bool _isFavorited = false;
    bool _requires18Plus = false;
    int32_t _monthlyHostPrice = 0;
};

}  // namespace ql
