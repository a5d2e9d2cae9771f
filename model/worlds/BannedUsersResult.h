#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fbs::networking::socket::world {
struct GetBannedUsersResponse;
}  // namespace fbs::networking::socket::world

namespace ql {

class User;
class UserManager;

// One page of the users banned from an owned room.
class BannedUsersResult {
public:
    BannedUsersResult(const fbs::networking::socket::world::GetBannedUsersResponse& response,
                      UserManager& users);

    // One element per entry, in the server's order: none where the entry
    // names no user, so positions match what the server sent.
    const std::vector<std::shared_ptr<User>>& Users() const { return _users; }
    // The cursor of the next page as the server gave it; none on the last.
    const std::optional<std::string>& NextPageId() const { return _nextPageId; }

private:
    std::vector<std::shared_ptr<User>> _users;
    std::optional<std::string> _nextPageId;
};

}  // namespace ql
