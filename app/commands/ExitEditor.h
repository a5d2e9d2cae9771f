#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to leave the room designer.
class ExitEditor final : public IAppCommand {};

}  // namespace ql
