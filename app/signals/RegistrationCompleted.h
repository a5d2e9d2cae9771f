#pragma once

namespace ql {

// Signal payload: a new user finished registration.
struct RegistrationCompleted {};

}  // namespace ql
