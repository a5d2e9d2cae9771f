#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to show the gifts screen.
class ShowGifts final : public IAppCommand {};

}  // namespace ql
