#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the popup that asks for access to the contacts.
class OpenGrantContactsPermissionPopup final : public IAppCommand {};

}  // namespace ql
