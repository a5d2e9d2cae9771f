#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: mention a user in the comment being written.
struct MentionUserInComment {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
