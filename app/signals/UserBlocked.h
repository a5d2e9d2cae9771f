#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: a user was blocked or unblocked.
struct UserBlocked {
    std::shared_ptr<ql::User> User;
    bool Blocked = false;
};

}  // namespace ql
