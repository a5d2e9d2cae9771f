#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to take the next popup route out of its popup queue and
// open it.
class ClosePopup final : public IAppCommand {};

}  // namespace ql
