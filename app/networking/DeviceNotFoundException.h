#pragma once

#include "base/Exceptions.h"

namespace ql {

// A device login for which the server knows no account.
class DeviceNotFoundException : public base::Exception {
public:
    DeviceNotFoundException() : base::Exception("Exception of type 'DeviceNotFoundException' was thrown.") {}
};

}  // namespace ql
