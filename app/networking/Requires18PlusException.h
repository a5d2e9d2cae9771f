#pragma once

#include <string>

#include "base/Exceptions.h"

namespace fbs::networking {
struct ErrorResponse;
}  // namespace fbs::networking

namespace ql {

// Access denied below the age of 18. Shows the error response's message.
class Requires18PlusException : public base::Exception {
public:
    explicit Requires18PlusException(const fbs::networking::ErrorResponse& response);
};

}  // namespace ql
