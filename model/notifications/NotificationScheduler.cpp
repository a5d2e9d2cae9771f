/*
 * Schedules the app's reminders through the device's notification service, keeping one
 * notification per id. Initialize registers the channel that every notification sent here names,
 * so it comes before the first scheduling. Scheduling and cancelling both ask the service for the
 * current status of the id and act on that; no list of ids is kept here.
 */
#include "model/notifications/NotificationScheduler.h"

#include <utility>

#include "base/Exceptions.h"
#include "platform/notifications/LocalNotificationService.h"

namespace ql::Notifications {

DeviceNotificationScheduler::DeviceNotificationScheduler(std::shared_ptr<LocalNotificationService> service)
    : _service(std::move(service)) {
    if (!_service)
        throw base::ArgumentNullException(base::Parameter{"service"});
}

void DeviceNotificationScheduler::Initialize() {
    _service->RegisterChannel({ChannelId, ChannelName, ChannelDescription, ChannelImportance});
}

void DeviceNotificationScheduler::ScheduleNotification(int id, const std::string& message,
                                                       const base::DateTime& fireTime, const std::string& data) {
    LocalNotificationService::Notification notification;
    notification.Id = id;
    notification.ChannelId = ChannelId;
    notification.Text = message;
    notification.FireTime = fireTime;
    notification.IntentData = data;
    notification.AutoCancel = true;
    // The app shows it itself, as a banner, when it fires in the foreground.
    notification.ShowInForeground = false;
    if (_service->GetStatus(id) == LocalNotificationService::Status::Scheduled) {
        _service->UpdateScheduled(notification);
        return;
    }
    // The id may still belong to a notification that is no longer waiting, for example one already
    // shown; it is cleared before the id is used again.
    _service->Cancel(id);
    _service->Send(notification);
}

void DeviceNotificationScheduler::CancelScheduledNotification(int id) {
    // A notification in another state, such as one already delivered, is left alone.
    if (_service->GetStatus(id) == LocalNotificationService::Status::Scheduled)
        _service->Cancel(id);
}

}  // namespace ql::Notifications
