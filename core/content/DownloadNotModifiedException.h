#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// A revalidated download that the server confirmed with 304: the copy held
// stays. The message is the download path.
class DownloadNotModifiedException : public base::Exception {
public:
    explicit DownloadNotModifiedException(std::string message) : base::Exception(std::move(message)) {}
};

}  // namespace ql
