#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open universal search on its worlds tab as a modal.
class ShowUniversalSearch final : public IAppCommand {};

}  // namespace ql
