#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to close the side menu.
class CloseHamburgerMenu final : public IAppCommand {};

}  // namespace ql
