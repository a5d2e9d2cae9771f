#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql::Notifications {

// The kinds of reminder the app schedules on the device. The value is also
// the notification's id on the device, so each kind is scheduled at most once.
enum class LocalNotifications : int32_t {
    EnergyRefill = 0,
};

// A local notification's own description, stored with it on the device and
// read back when it fires, possibly by a later version of the app.
struct LocalNotification {
    LocalNotifications LocalNotificationType = LocalNotifications::EnergyRefill;
    std::string Message;
    std::optional<std::string> MediaUrl;
    std::optional<std::string> DeeplinkUrl;

    bool operator==(const LocalNotification&) const = default;

    // {"LocalNotificationType": 0, "Message": …, "MediaUrl": …|null,
    // "DeeplinkUrl": …|null}, in that order.
    std::string ToJson() const;
    // ArgumentException for text that is not such an object.
    static LocalNotification FromJson(std::string_view json);
};

// The identifier of the notification setting that governs the kind.
std::string ToServerIdentifier(LocalNotifications kind);
// The kind's name, for log lines.
std::string_view NameOf(LocalNotifications kind);

// Signal payload: a local notification fired while the app runs and the
// user's settings let it be shown in the app.
struct LocalNotificationTriggered {
    LocalNotification Notification;
};

}  // namespace ql::Notifications
