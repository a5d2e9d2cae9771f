#pragma once

#include <memory>

#include "app/signals/UserUpdated.h"

namespace ql {

class User;

// Signal payload: a user started speaking, or their speaking time-out ran
// out.
struct UserSpeakingChanged {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
