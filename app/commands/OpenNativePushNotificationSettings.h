#pragma once

#include "app/commands/IAppCommand.h"

namespace ql {

// Asks the executor to open the system's notification settings of the app.
class OpenNativePushNotificationSettings final : public IAppCommand {};

}  // namespace ql
