#pragma once

#include <memory>

namespace ql {

class RegistrationStatus;

// Signal payload: the account's registration status changed.
struct RegistrationStatusUpdated {
    std::shared_ptr<RegistrationStatus> status;
};

}  // namespace ql
