#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to show the 3D world view.
class ShowVirtualWorld final : public IAppCommand {};

}  // namespace ql
