#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the list of crews to join.
class RouteToJoinCrew final : public IAppCommand {};

}  // namespace ql
