#pragma once

#include <memory>

namespace ql {

class User;

// Signal payload: start a whisper to a user.
struct StartWhisper {
    std::shared_ptr<ql::User> User;
};

}  // namespace ql
