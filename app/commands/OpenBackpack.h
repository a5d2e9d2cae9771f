#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to schedule the event backpack as a full-screen view.
class OpenBackpack final : public IAppCommand {};

}  // namespace ql
