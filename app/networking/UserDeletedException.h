#pragma once

#include "base/Exceptions.h"

namespace ql {

// The account was deleted.
class UserDeletedException : public base::Exception {
public:
    UserDeletedException() : base::Exception(std::string()) {}
};

}  // namespace ql
