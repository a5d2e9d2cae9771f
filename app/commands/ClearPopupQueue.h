#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to empty its popup queue.
class ClearPopupQueue final : public IAppCommand {};

}  // namespace ql
