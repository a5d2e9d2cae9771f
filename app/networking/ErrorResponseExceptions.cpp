#include "app/networking/Requires18PlusException.h"
#include "app/networking/RequiresAdminOverrideException.h"
#include "app/networking/VerifyAgeException.h"
#include "protocol/Networking_generated.h"

namespace ql {

namespace {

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

}  // namespace ql
