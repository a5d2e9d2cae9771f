#pragma once

#include <memory>
#include <string>

#include "base/DateTime.h"

namespace ql {
class LocalNotificationService;
}

namespace ql::Notifications {

// Where the app's local notifications are scheduled, one per id.
class INotificationScheduler {
public:
    virtual ~INotificationScheduler() = default;

    virtual void Initialize() {}
    virtual void Dispose() {}
    virtual void ScheduleNotification(int id, const std::string& message, const base::DateTime& fireTime,
                                      const std::string& data) = 0;
    virtual void CancelScheduledNotification(int id) = 0;
};

// The scheduler over the device's local-notification service, on one channel.
class DeviceNotificationScheduler final : public INotificationScheduler {
public:
    static constexpr const char* ChannelId = "quillmar_notification_channel";
    static constexpr const char* ChannelName = "Default";
    static constexpr const char* ChannelDescription = "Default for all notifications";
    static constexpr int ChannelImportance = 3;

    explicit DeviceNotificationScheduler(std::shared_ptr<LocalNotificationService> service);

    // Registers the channel.
    void Initialize() override;
    // Updates a notification of that id still scheduled; otherwise clears
    // whatever has that id and sends a new one.
    void ScheduleNotification(int id, const std::string& message, const base::DateTime& fireTime,
                              const std::string& data) override;
    // Only a notification still scheduled is cancelled.
    void CancelScheduledNotification(int id) override;

private:
    std::shared_ptr<LocalNotificationService> _service;
};

}  // namespace ql::Notifications
