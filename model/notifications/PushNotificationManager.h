#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/notifications/LocalNotification.h"
#include "model/notifications/PushNotificationProvider.h"

namespace ql {
class LocalNotificationService;
struct SessionBegin;
struct SessionEnd;
}  // namespace ql

namespace ql::Notifications {

class INotificationScheduler;

// Between the app and the push service: asks once for permission, reports
// permission and token as signals, binds the push subscription to the
// signed-in user, opens what an opened notification names, and schedules
// the local notifications the user's settings allow. Without a provider
// (the player configures none) there is no push and nothing is scheduled.
//
// Threading: main thread only.
class PushNotificationManager final : public Module<PushNotificationManager>, public IModule {
public:
    // What the next load uses; none by default.
    static void SetProvider(std::shared_ptr<PushNotificationProvider> provider);
    // The device's notifications the next manager schedules on; by default
    // a file in the persistent data folder.
    static void SetLocalNotificationService(std::shared_ptr<LocalNotificationService> service);

    PushNotificationManager();
    ~PushNotificationManager() override;

    // Shows the system prompt at most once per installation.
    void RequestPushNotificationsPermissionAsync();
    bool IsPermissionGranted() const;
    ql::NativePermission GetNativePermission() const;
    std::optional<std::string> NativeDeviceToken() const;

    // Whether push notifications of the setting may be sent.
    base::Task<bool> CheckPushNotificationPermission(std::string identifier);
    // Asynchronously, when the kind may be sent as a push notification;
    // otherwise an earlier one of the kind stays. Nothing without a provider.
    void ScheduleNotification(LocalNotifications kind, std::string message, base::DateTime fireTime,
                              std::optional<std::string> mediaUrl, std::optional<std::string> deeplinkUrl);
    void CancelScheduledNotification(LocalNotifications kind);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionBegin(const SessionBegin& signal);
    void OnSessionEnd(const SessionEnd& signal);
    void OnPermission(NativePermission permission);
    void OnLocalNotificationFired(const std::string& channelId, const std::string& data);
    // remote: scheduled on the device (push switch), else shown in the app.
    base::Task<bool> CheckNotificationPermissions(LocalNotifications kind, bool remote);

    std::shared_ptr<PushNotificationProvider> _provider;
    std::shared_ptr<LocalNotificationService> _service;
    std::unique_ptr<INotificationScheduler> _notificationScheduler;
};

}  // namespace ql::Notifications
