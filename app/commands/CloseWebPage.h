#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to close the in-app web page.
class CloseWebPage final : public IAppCommand {};

}  // namespace ql
