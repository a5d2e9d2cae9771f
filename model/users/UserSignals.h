#pragma once

#include <memory>

#include "model/users/UserProperty.h"

namespace ql {

class User;

// Signal payload: a user changed; never raised without a bit.
struct UserUpdated {
    std::shared_ptr<ql::User> User;
    UserProperty Properties = UserProperty::None;
};

// Signal payload: a user started speaking, or their speaking time-out ran
// out.
struct UserSpeakingChanged {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
