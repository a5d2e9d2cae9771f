#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// A link met inside the app that leads nowhere the app knows.
class UnsupportedLinkException : public base::Exception {
public:
    explicit UnsupportedLinkException(const std::string& link)
        : base::Exception("Requested unsupported link: " + link) {}
};

}  // namespace ql
