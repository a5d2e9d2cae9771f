#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// A download that names no URL or path, or whose server answered 404. The
// message is the URL.
class DownloadNotFoundException : public base::Exception {
public:
    explicit DownloadNotFoundException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
