/*
 * Reduces a server error table to a single kind by testing its fields from top to bottom and
 * returning at the first one set. Access-denied errors are looked into one level deeper, and
 * whatever matches nothing ends as ServerError.
 */
#include "protocol/ErrorResponseKind.h"

#include "protocol/Networking_generated.h"

namespace ql {

ErrorResponseKind ClassifyErrorResponse(const fbs::networking::ErrorResponse& error,
                                        bool failedRequestIsConnectRoom) {
    if (error.forced_update())
        return ErrorResponseKind::ForcedUpdate;
    if (error.suspension_error() != nullptr)
        return ErrorResponseKind::Suspended;
    if (error.logout())
        return ErrorResponseKind::Logout;
    if (error.maintenance())
        return ErrorResponseKind::Maintenance;
    if (error.pin_auth_required())
        return ErrorResponseKind::PinAuthRequired;
    if (error.account_deleted())
        return ErrorResponseKind::AccountDeleted;
    if (const auto* denied = error.access_denied_error()) {
        if (denied->verify_age_required())
            return ErrorResponseKind::VerifyAgeRequired;
        if (denied->requires_18_plus())
            return ErrorResponseKind::Requires18Plus;
        // With only the override flag set, a failed room connection gives AdminOverrideRequired,
        // and a failure of another request falls through to ServerError.
        if (denied->requires_admin_override() && failedRequestIsConnectRoom) {
            return ErrorResponseKind::AdminOverrideRequired;
        }
    }
    return ErrorResponseKind::ServerError;
}

}  // namespace ql
