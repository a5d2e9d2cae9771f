#pragma once

#include <string>

#include "base/Exceptions.h"

namespace fbs::networking {
struct ErrorResponse;
}  // namespace fbs::networking

namespace ql {

// Access denied until the user verifies their age. Shows the error response's message.
class VerifyAgeException : public base::Exception {
public:
    explicit VerifyAgeException(const fbs::networking::ErrorResponse& response);
};

}  // namespace ql
