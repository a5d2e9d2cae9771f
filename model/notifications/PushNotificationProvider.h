#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/TaskFwd.h"

namespace ql {
class AsyncContext;
class User;

enum class NativePermission : int32_t { NotDetermined = 0, Denied = 1, Authorized = 2 };

// The app's side of a push-notification service: an adapter over the
// service's SDK implements it. Events are expected on the main thread; one
// handler per event, replaced by the next assignment.
class PushNotificationProvider {
public:
    using NotificationHandler = std::function<void(const std::map<std::string, std::string>&)>;
    using PermissionHandler = std::function<void(bool)>;
    using TokenHandler = std::function<void(const std::string&)>;

    virtual ~PushNotificationProvider() = default;

    virtual base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) = 0;
    virtual void Unload() = 0;
    // Starts the service after the permission request.
    virtual void Initialize() = 0;
    virtual void RequestPermission(std::function<void(NativePermission)> callback) = 0;
    virtual bool PermissionGranted() const = 0;
    virtual ql::NativePermission GetNativePermission() const = 0;
    // Binds the push subscription to the user; null unbinds.
    virtual void SetUser(std::shared_ptr<User> user) = 0;
    virtual std::optional<std::string> DeviceToken() const = 0;

    // The custom data of a notification the user opened.
    NotificationHandler OnNotification;
    PermissionHandler OnPermissionChanged;
    TokenHandler OnNativePushTokenAssigned;
};

}  // namespace ql
