#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to play the alert sound.
class PlayAlertSound final : public IAppCommand {};

}  // namespace ql
