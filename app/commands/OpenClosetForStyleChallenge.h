#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the closet to enter a style challenge.
class OpenClosetForStyleChallenge final : public IAppCommand {};

}  // namespace ql
