#pragma once

#include "app/localization/LocalizedString.h"
#include "protocol/Models_generated.h"

namespace ql::Notifications {

// The text that names whom notifications of a kind come from;
// ArgumentOutOfRangeException naming "source" for any other value.
LocalizedString ToLocalizedString(fbs::user::NotificationSource source);

}  // namespace ql::Notifications
