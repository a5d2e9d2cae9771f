#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the energy refill popup.
class OpenEnergyRefillPopup final : public IAppCommand {};

}  // namespace ql
