/*
 * Turns a server error response into an exception in two steps: ClassifyErrorResponse picks the
 * kind, and a switch builds the matching exception type. ThrowErrorResponse throws what
 * ErrorResponseToException returns, so storing a failure and throwing it give the same type for
 * the same response.
 */
#include "app/networking/ErrorResponseMapping.h"

#include <string>

#include "app/networking/ForcedUpdateException.h"
#include "app/networking/LogoutException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/PinAuthException.h"
#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/ServerErrorException.h"
#include "app/networking/UserDeletedException.h"
#include "app/networking/UserSuspendedException.h"
#include "app/networking/VerifyAgeException.h"
#include "protocol/ErrorResponseKind.h"
#include "protocol/Networking_generated.h"
#include "protocol/Room_generated.h"

namespace ql {

namespace {

std::string MessageOf(const fbs::networking::ErrorResponse& error) {
    return error.message() ? error.message()->str() : std::string();
}

}  // namespace

std::exception_ptr ErrorResponseMapping::ErrorResponseToException(
    std::optional<std::type_index> requestType, const fbs::networking::ErrorResponse& error) {
    // The type comparison is exact, so only the ConnectRoomRequest table sets this flag. A
    // response that answers no request leaves it false; has_value() has to be tested before the
    // dereference.
    const bool connectRoom =
        requestType.has_value() && *requestType == typeid(fbs::networking::socket::room::ConnectRoomRequest);
    switch (ClassifyErrorResponse(error, connectRoom)) {
        case ErrorResponseKind::ForcedUpdate:
            // make_exception_ptr stores its argument by static type, so each case passes the
            // concrete exception. Passed through a variable of the base type it would be sliced,
            // and handlers for the derived type would miss it.
            return std::make_exception_ptr(ForcedUpdateException(MessageOf(error)));
        case ErrorResponseKind::Suspended:
            return std::make_exception_ptr(UserSuspendedException(error));
        case ErrorResponseKind::Logout:
            return std::make_exception_ptr(LogoutException(MessageOf(error)));
        case ErrorResponseKind::Maintenance:
            return std::make_exception_ptr(MaintenanceException(MessageOf(error)));
        case ErrorResponseKind::PinAuthRequired:
            // This kind and the deleted account drop the server's message: their exceptions take
            // no arguments.
            return std::make_exception_ptr(PinAuthException());
        case ErrorResponseKind::AccountDeleted:
            return std::make_exception_ptr(UserDeletedException());
        case ErrorResponseKind::VerifyAgeRequired:
            return std::make_exception_ptr(VerifyAgeException(error));
        case ErrorResponseKind::Requires18Plus:
            return std::make_exception_ptr(Requires18PlusException(error));
        case ErrorResponseKind::AdminOverrideRequired:
            return std::make_exception_ptr(RequiresAdminOverrideException(error));
        // Leaves the switch for the shared ending, which also takes a value without a case, so the
        // result is never null.
        case ErrorResponseKind::ServerError:
            break;
    }
    return std::make_exception_ptr(ServerErrorException(requestType, MessageOf(error)));
}

void ErrorResponseMapping::ThrowErrorResponse(std::optional<std::type_index> requestType,
                                              const fbs::networking::ErrorResponse& error) {
    std::rethrow_exception(ErrorResponseToException(requestType, error));
}

}  // namespace ql
