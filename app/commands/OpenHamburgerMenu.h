#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the side menu.
class OpenHamburgerMenu final : public IAppCommand {};

}  // namespace ql
