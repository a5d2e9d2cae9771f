/*
 * Builds four exception types from a server error response, each showing the response's message
 * through one shared helper. Only the suspension type reads further: it copies the nested
 * suspension error into its own fields, so the exception does not depend on the response buffer
 * afterwards.
 */
#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/UserSuspendedException.h"
#include "app/networking/VerifyAgeException.h"
#include "protocol/Networking_generated.h"

namespace ql {

namespace {

// FlatBuffers returns null for an absent string; that becomes an empty message here.
std::string MessageOf(const fbs::networking::ErrorResponse& response) {
    return response.message() ? response.message()->str() : std::string();
}

}  // namespace

VerifyAgeException::VerifyAgeException(const fbs::networking::ErrorResponse& response)
    : base::Exception(MessageOf(response)) {}

Requires18PlusException::Requires18PlusException(const fbs::networking::ErrorResponse& response)
    : base::Exception(MessageOf(response)) {}

RequiresAdminOverrideException::RequiresAdminOverrideException(const fbs::networking::ErrorResponse& response)
    : base::Exception(MessageOf(response)) {}

UserSuspendedException::UserSuspendedException(const fbs::networking::ErrorResponse& response)
    : base::Exception(MessageOf(response)) {
    if (const auto* suspension = response.suspension_error()) {
        _type = suspension->type();
        _reason = suspension->reason_message() ? suspension->reason_message()->str() : std::string();
        _endsIn = suspension->suspension_ends_in();
        _verifyAgeUrl = suspension->verify_age_url() ? suspension->verify_age_url()->str() : std::string();
    }
}

// The base is initialized before the members, so it takes the reason by copy; the move into
// _reason has to be the last use of the parameter.
UserSuspendedException::UserSuspendedException(fbs::networking::SuspensionType type, std::string reason,
                                               uint32_t endsIn, std::string verifyAgeUrl)
    : base::Exception(reason),
      _type(type),
      _reason(std::move(reason)),
      _endsIn(endsIn),
      _verifyAgeUrl(std::move(verifyAgeUrl)) {}

}  // namespace ql
