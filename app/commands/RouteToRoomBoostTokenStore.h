#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the token store on its room-boost-token page.
class RouteToRoomBoostTokenStore final : public IAppCommand {};

}  // namespace ql
