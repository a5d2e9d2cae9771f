#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to schedule the event information as a full-screen sheet.
class OpenEventInfo final : public IAppCommand {};

}  // namespace ql
