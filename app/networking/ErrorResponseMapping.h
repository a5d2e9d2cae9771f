#pragma once

#include <exception>
#include <optional>
#include <typeindex>

namespace fbs::networking {
struct ErrorResponse;
}  // namespace fbs::networking

namespace ql {

// The one mapping from a server error response to a typed exception. The
// first rule that applies decides: forced update, suspension, logout,
// maintenance, PIN required, account deleted, age verification, 18+ only,
// an administrator's override (only when the failed request is a
// ConnectRoomRequest), and otherwise ServerErrorException carrying the
// request type. `requestType` is the type of the failed request's table,
// none for a response that answers no request. Pure; any thread.
class ErrorResponseMapping {
public:
    static std::exception_ptr ErrorResponseToException(std::optional<std::type_index> requestType,
                                                       const fbs::networking::ErrorResponse& error);

    [[noreturn]] static void ThrowErrorResponse(std::optional<std::type_index> requestType,
                                                const fbs::networking::ErrorResponse& error);
};

}  // namespace ql
