#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the list of users the local user follows.
class RouteToFollowing final : public IAppCommand {};

}  // namespace ql
