#pragma once

#include <exception>

#include "base/Exceptions.h"

namespace ql {

// A connection loss that may still be restored; wraps the ConnectionException
// that was lost and shows its message.
class LostConnectionException : public base::Exception {
public:
    explicit LostConnectionException(std::exception_ptr connectionException)
        : base::Exception(base::ExceptionMessage(connectionException), connectionException) {}
};

}  // namespace ql
