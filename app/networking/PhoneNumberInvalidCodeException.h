#pragma once

#include "base/Exceptions.h"

namespace ql {

// A phone login whose verification code the server refused.
class PhoneNumberInvalidCodeException : public base::Exception {
public:
    PhoneNumberInvalidCodeException() : base::Exception("Invalid verification code") {}
};

}  // namespace ql
