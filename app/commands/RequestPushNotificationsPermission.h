#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to ask the system for permission to show push
// notifications.
class RequestPushNotificationsPermission final : public IAppCommand {};

}  // namespace ql
