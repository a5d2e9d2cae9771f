#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to switch to the room directory tab.
class RouteToRoomDirectory final : public IAppCommand {};

}  // namespace ql
