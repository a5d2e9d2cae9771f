#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the tabbed shop on its prize-draw page.
class RouteToGrabs final : public IAppCommand {};

}  // namespace ql
