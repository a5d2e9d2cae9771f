#pragma once

#include "base/Exceptions.h"

namespace ql {

// The user has not let the app read the device's contacts.
class ContactsPermissionDeniedException : public base::Exception {
public:
    ContactsPermissionDeniedException() = default;
};

}  // namespace ql
