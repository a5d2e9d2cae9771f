#pragma once

#include <memory>

namespace fbs::networking::socket::user {
struct GetUserCreationsResponse;
}

namespace ql {

class UserDesignedItems;
class UserManager;
class WorldSection;

// What a user has made, as the creations tab of a profile shows it: the
// first page of designed items and the user's worlds as one row. Read-only
// once built, like the section it holds.
class UserCreations {
public:
    // An answer without its designed-items or rooms part is malformed
    // (InvalidOperationException); one without worlds leaves CreatedWorlds
    // null. The worlds' users come from the manager's cache.
    UserCreations(const fbs::networking::socket::user::GetUserCreationsResponse& response, UserManager& users);

    const std::shared_ptr<const UserDesignedItems>& DesignedItems() const { return _designedItems; }
    // A horizontally paged row with the id "creations" and the localized
    // title of the worlds, taken when the answer arrived.
    const std::shared_ptr<WorldSection>& CreatedWorlds() const { return _createdWorlds; }

private:
    std::shared_ptr<const UserDesignedItems> _designedItems;
    std::shared_ptr<WorldSection> _createdWorlds;
};

}  // namespace ql
