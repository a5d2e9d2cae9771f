#pragma once

namespace fbs::networking {
struct ErrorResponse;
}  // namespace fbs::networking

namespace ql {

// The one failure an ErrorResponse stands for. When several of its fields
// are set, the first in this order decides and the rest are ignored.
enum class ErrorResponseKind {
    ForcedUpdate,
    Suspended,  // the SuspensionError's fields go with the failure
    Logout,
    Maintenance,
    PinAuthRequired,
    AccountDeleted,
    VerifyAgeRequired,
    Requires18Plus,
    AdminOverrideRequired,  // only for a failed room connection request
    ServerError,            // a plain failure carrying the message
};

// Classifies a verified ErrorResponse. An admin-override refusal counts only
// when the failed request was a room connection request; for any other
// request it is a plain server error. Pure function.
ErrorResponseKind ClassifyErrorResponse(const fbs::networking::ErrorResponse& error,
                                        bool failedRequestIsConnectRoom);

}  // namespace ql
