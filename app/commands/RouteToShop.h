#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the shop.
class RouteToShop final : public IAppCommand {};

}  // namespace ql
