#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to enter the room designer.
class EnterEditor final : public IAppCommand {};

}  // namespace ql
