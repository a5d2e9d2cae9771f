#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: a user started or stopped speaking.
struct UserSpeakingChanged {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
