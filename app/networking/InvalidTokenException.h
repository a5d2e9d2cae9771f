#pragma once

#include "base/Exceptions.h"

namespace ql {

// Session credentials without a user id or session token.
class InvalidTokenException : public base::Exception {
public:
    InvalidTokenException() : base::Exception("Exception of type 'InvalidTokenException' was thrown.") {}
};

}  // namespace ql
