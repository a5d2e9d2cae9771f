#pragma once

#include <cstdint>
#include <string>

#include "base/Exceptions.h"

namespace ql {

// An HTTP answer outside 2xx, or a body that cannot be what was asked for;
// ResponseCode is the status (415 for an empty body). The message is empty.
class HttpException : public base::Exception {
public:
    explicit HttpException(std::int32_t responseCode)
        : base::Exception(std::string()), ResponseCode(responseCode) {}

    static HttpException EmptyPayload() { return HttpException(415); }

    std::int32_t ResponseCode;
};

}  // namespace ql
