#pragma once

#include <memory>

namespace ql {

struct LoginCredentials;

// Signal payload: log in again with other credentials.
struct SwitchAccount {
    std::shared_ptr<LoginCredentials> Credentials;
};

}  // namespace ql
