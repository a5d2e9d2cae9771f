#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/Models_generated.h"

namespace fbs::networking::socket::user {
struct GetNotificationSettingsResponse;
struct SetNotificationSettingsResponse;
}  // namespace fbs::networking::socket::user

namespace ql::Notifications {

using NotificationSettingValue = fbs::user::NotificationSettingValue;

// One kind of notification: its current value and the values the server
// lets it take. Never changed in place; Clone makes the edited copy.
class NotificationSetting {
public:
    explicit NotificationSetting(const fbs::user::NotificationSettingV2& setting);
    NotificationSetting(std::string identifier, NotificationSettingValue value, std::string displayName,
                        std::string example, uint32_t allowedValues);

    const std::string& Identifier() const { return _identifier; }
    NotificationSettingValue Value() const { return _value; }
    const std::string& DisplayName() const { return _displayName; }
    const std::string& Example() const { return _example; }

    std::shared_ptr<const NotificationSetting> Clone(NotificationSettingValue value) const;
    // The values whose bit is in the allowed mask, in ascending order; bits
    // that name no value are ignored.
    std::vector<NotificationSettingValue> AllowedValues() const;

private:
    std::string _identifier;
    NotificationSettingValue _value;
    std::string _displayName;
    std::string _example;
    uint32_t _allowedValues;
};

using SettingPtr = std::shared_ptr<const NotificationSetting>;

// A named list of settings, as the settings screen groups them.
class NotificationSettingGroup {
public:
    explicit NotificationSettingGroup(const fbs::user::NotificationSettingGroup& group);
    NotificationSettingGroup(std::string name, std::vector<SettingPtr> settings);

    const std::string& Name() const { return _name; }
    const std::vector<SettingPtr>& Settings() const { return _settings; }

    // A new group in which every setting of that identifier (compared byte
    // for byte) takes the value; the others are shared with this group.
    NotificationSettingGroup UpdateSetting(const std::string& identifier, NotificationSettingValue value) const;

private:
    std::string _name;
    std::vector<SettingPtr> _settings;
};

// The user's notification settings as the server last gave them, or a local
// edit of them.
class NotificationSettings {
public:
    explicit NotificationSettings(const fbs::networking::socket::user::GetNotificationSettingsResponse& response);
    explicit NotificationSettings(const fbs::networking::socket::user::SetNotificationSettingsResponse& response);
    NotificationSettings(bool pushEnabled, bool inAppEnabled, bool smsOptedIn,
                         std::vector<NotificationSettingGroup> groups);

    bool PushEnabled() const { return _pushEnabled; }
    bool InAppEnabled() const { return _inAppEnabled; }
    bool SmsOptedIn() const { return _smsOptedIn; }
    const std::vector<NotificationSettingGroup>& Groups() const { return _groups; }

    // Every setting of every group is Off; also with no settings at all.
    bool AreSettingsOff() const;
    // Push and in-app both off, or else every setting off. The SMS opt-in
    // plays no part.
    bool AreNotificationsOff() const;

private:
    bool _pushEnabled;
    bool _inAppEnabled;
    bool _smsOptedIn;
    std::vector<NotificationSettingGroup> _groups;
};

// Signal payload: the settings the manager holds from now on.
struct NotificationSettingsUpdated {
    std::shared_ptr<const NotificationSettings> Settings;
};

}  // namespace ql::Notifications
