#pragma once

#include "base/Exceptions.h"

namespace ql {

// A password or social sign-in that the server refused, or that had no user name, password or token to send.
class InvalidPasswordException : public base::Exception {
public:
    InvalidPasswordException() : base::Exception("Invalid username or password") {}
};

}  // namespace ql
