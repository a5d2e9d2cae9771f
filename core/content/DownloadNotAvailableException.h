#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// A download whose server answered with a status other than 200, 304, 401,
// 403 and 404, or that timed out. The message is the URL.
class DownloadNotAvailableException : public base::Exception {
public:
    explicit DownloadNotAvailableException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
