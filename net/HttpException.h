#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Exceptions.h"

namespace ql {

// An HTTP answer outside 2xx, or a body that cannot be what was asked for;
// ResponseCode is the status (415 for an empty body). The message is empty,
// except for a body refused for its size, which carries that size in
// BodySize and says so in the message.
class HttpException : public base::Exception {
public:
    explicit HttpException(std::int32_t responseCode)
        : base::Exception(std::string()), ResponseCode(responseCode) {}

    HttpException(std::int32_t responseCode, std::uint64_t bodySize, std::string message)
        : base::Exception(std::move(message)), ResponseCode(responseCode), BodySize(bodySize) {}

    static HttpException EmptyPayload() { return HttpException(415); }

    std::int32_t ResponseCode;
    std::optional<std::uint64_t> BodySize;
};

}  // namespace ql
