#pragma once

#include <optional>
#include <string>
#include <typeindex>

#include "base/Exceptions.h"

namespace ql {

// An error response that concerns only the request that failed; the session
// goes on. Shows the server's message.
class ServerErrorException : public base::Exception {
public:
    // `requestType` is the type of the failed request's table; none for an
    // error response that answers no request.
    ServerErrorException(std::optional<std::type_index> requestType, std::string message)
        : base::Exception(std::move(message)), _requestType(requestType) {}

    const std::optional<std::type_index>& RequestType() const { return _requestType; }

private:
    std::optional<std::type_index> _requestType;
};

}  // namespace ql
