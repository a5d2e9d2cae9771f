#pragma once

#include "base/Exceptions.h"

namespace ql {

// The server asks for the safety-lock PIN before it answers.
class PinAuthException : public base::Exception {
public:
    PinAuthException() : base::Exception(std::string()) {}
};

}  // namespace ql
