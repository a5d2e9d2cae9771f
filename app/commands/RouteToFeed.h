#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to switch to the feed tab.
class RouteToFeed final : public IAppCommand {};

}  // namespace ql
