#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// Bytes from outside (a socket frame, an HTTP body, a nested buffer) were
// refused before any field was read: not gzip, truncated, larger than the
// inflated-size cap, failing verification, or holding a member the client
// cannot handle. StatusCode is the HTTP status a body refusal stands for
// (415 for an empty body), 0 otherwise.
class ProtocolException : public base::Exception {
public:
    explicit ProtocolException(std::string message, int statusCode = 0)
        : base::Exception(std::move(message)), _statusCode(statusCode) {}

    int StatusCode() const { return _statusCode; }

private:
    int _statusCode;
};

}  // namespace ql
