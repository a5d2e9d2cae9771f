#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the connected-accounts screen.
class RouteToConnectedAccounts final : public IAppCommand {};

}  // namespace ql
