#pragma once

#include <string>

#include "base/Exceptions.h"

namespace ql {

// Saving a picture or video to the device gallery failed; PermissionDenied
// tells whether the user refused access.
class GalleryMediaSaverException : public base::Exception {
public:
    GalleryMediaSaverException(std::string message, bool permissionDenied)
        : base::Exception(std::move(message)), PermissionDenied(permissionDenied) {}

    bool PermissionDenied;
};

}  // namespace ql
