#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the closet camera on the local user's outfit.
class RouteToClosetCamera final : public IAppCommand {};

}  // namespace ql
