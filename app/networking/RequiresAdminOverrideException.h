#pragma once

#include <string>

#include "base/Exceptions.h"

namespace fbs::networking {
struct ErrorResponse;
}  // namespace fbs::networking

namespace ql {

// A room that only an administrator's override lets the user into. Shows the error response's message.
class RequiresAdminOverrideException : public base::Exception {
public:
    explicit RequiresAdminOverrideException(const fbs::networking::ErrorResponse& response);
};

}  // namespace ql
