#pragma once

#include <exception>

namespace ql {

// Signal payload: the connection was lost and can still be restored. Exception is the
// LostConnectionException.
struct SessionConnectionLost {
    std::exception_ptr Exception;
};

}  // namespace ql
