#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// The server refuses this version of the app until it is updated; ends the
// session. Shows the server's message.
class ForcedUpdateException : public base::Exception {
public:
    explicit ForcedUpdateException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
