#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the token store on its voice-token page.
class RouteToVoiceTokenStore final : public IAppCommand {};

}  // namespace ql
