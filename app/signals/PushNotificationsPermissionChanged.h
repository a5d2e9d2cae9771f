#pragma once

namespace ql {

// Signal payload: push permission was granted or refused.
struct PushNotificationsPermissionChanged {
    bool PermissionGranted = false;
};

}  // namespace ql
