#pragma once

#include "base/Exceptions.h"

namespace ql {

// A phone login for a number that no account uses.
class PhoneNumberNotConnectedException : public base::Exception {
public:
    PhoneNumberNotConnectedException() : base::Exception("Phone number not connected to Quillmar account") {}
};

}  // namespace ql
