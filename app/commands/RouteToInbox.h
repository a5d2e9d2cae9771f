#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to switch to the inbox tab.
class RouteToInbox final : public IAppCommand {};

}  // namespace ql
