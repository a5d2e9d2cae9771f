#pragma once

#include <cstdint>
#include <string>

#include "base/Exceptions.h"

namespace fbs::networking {
struct ErrorResponse;
enum class SuspensionType : uint8_t;
}  // namespace fbs::networking

namespace ql {

// The account is suspended; ends the session.
class UserSuspendedException : public base::Exception {
public:
    // Message: the response's message; the fields from its suspension error
    // (all empty or zero when it has none).
    explicit UserSuspendedException(const fbs::networking::ErrorResponse& response);
    // Message: the reason.
    UserSuspendedException(fbs::networking::SuspensionType type, std::string reason, uint32_t endsIn,
                           std::string verifyAgeUrl);

    fbs::networking::SuspensionType Type() const { return _type; }
    const std::string& Reason() const { return _reason; }
    // Seconds from the response's arrival until the suspension ends.
    uint32_t EndsIn() const { return _endsIn; }
    const std::string& VerifyAgeUrl() const { return _verifyAgeUrl; }

private:
    fbs::networking::SuspensionType _type{};
    std::string _reason;
    uint32_t _endsIn = 0;
    std::string _verifyAgeUrl;
};

}  // namespace ql
