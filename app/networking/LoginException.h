#pragma once

#include <exception>
#include <string>

#include "base/Exceptions.h"

namespace ql {

// A login that failed for a reason with no type of its own; a failed HTTP
// exchange travels inside it.
class LoginException : public base::Exception {
public:
    explicit LoginException(std::exception_ptr inner = nullptr)
        : base::Exception(std::string(), std::move(inner)) {}
};

}  // namespace ql
