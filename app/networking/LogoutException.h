#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// The session ended because the user was logged out, by the user or by the
// server; a session end that carries one (or a derived type) is a logout.
class LogoutException : public base::Exception {
public:
    LogoutException() : base::Exception(std::string()) {}
    explicit LogoutException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
