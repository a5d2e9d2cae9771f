#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to show the age verification alert over the whole app.
class RouteToVerifyAgeAlert final : public IAppCommand {};

}  // namespace ql
