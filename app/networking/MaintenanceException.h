#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// The server is down for maintenance; ends the session.
class MaintenanceException : public base::Exception {
public:
    MaintenanceException() = default;
    explicit MaintenanceException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
