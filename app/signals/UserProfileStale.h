#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: the shown profile of a user is out of date.
struct UserProfileStale {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
