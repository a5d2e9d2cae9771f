#pragma once

#include <string>

#include "app/networking/AnyLoginType.h"
#include "base/Exceptions.h"

namespace ql {

// A social sign-in whose provider account belongs to no user.
class SocialAccountNotConnectedException : public base::Exception {
public:
    explicit SocialAccountNotConnectedException(AnyLoginType loginType)
        : base::Exception(std::string()), LoginType(loginType) {}

    AnyLoginType LoginType;
};

}  // namespace ql
