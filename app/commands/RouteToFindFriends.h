#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open friend finding in its default mode.
class RouteToFindFriends final : public IAppCommand {};

}  // namespace ql
