#pragma once

#include <cstdint>

namespace ql {

// How the user signed in, as analytics events report it. The values are
// the analytics providers' and never change.
enum class LoginMethod : int32_t {
    Password = 0,
    Apple = 1,
    Google = 2,
    Facebook = 3,
    Snapchat = 4,
    DeviceId = 5,
    PhoneNumber = 6,
};

}  // namespace ql
