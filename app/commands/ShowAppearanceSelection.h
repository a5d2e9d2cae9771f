#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the appearance picker.
class ShowAppearanceSelection final : public IAppCommand {};

}  // namespace ql
