/*
 * Turns the server's notification settings into values that are never changed in place, and makes
 * edited copies of them. The answers to a fetch and to a save carry the same fields and end in the
 * same constructor, so both give three switches and a list of groups. Each group holds shared
 * pointers to constant settings. An edit clones the matching setting inside a new group, and
 * whoever still holds the older object keeps seeing the older values.
 */
#include "model/notifications/NotificationSettings.h"

#include <utility>

#include "protocol/User_generated.h"

namespace ql::Notifications {

namespace {

std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Null entries are skipped, so the result can be shorter than the wire list; an absent list gives
// no groups.
std::vector<NotificationSettingGroup> GroupsOf(
    const flatbuffers::Vector<flatbuffers::Offset<fbs::user::NotificationSettingGroup>>* groups) {
    std::vector<NotificationSettingGroup> result;
    if (!groups)
        return result;
    result.reserve(groups->size());
    for (const auto* group : *groups)
        if (group)
            result.emplace_back(*group);
    return result;
}

// AllowedValues answers in this order and considers just these values, so a value missing here is
// not offered even if its bit is set in the mask.
constexpr NotificationSettingValue kValuesInOrder[] = {
    NotificationSettingValue::Off, NotificationSettingValue::FromFollows, NotificationSettingValue::On};

}  // namespace

// A table written without its value field reads as the schema default, Off.
NotificationSetting::NotificationSetting(const fbs::user::NotificationSettingV2& setting)
    : NotificationSetting(Text(setting.identifier()), setting.value(), Text(setting.display()),
                          Text(setting.example()), setting.allowed_values()) {}

NotificationSetting::NotificationSetting(std::string identifier, NotificationSettingValue value,
                                         std::string displayName, std::string example, uint32_t allowedValues)
    : _identifier(std::move(identifier)),
      _value(value),
      _displayName(std::move(displayName)),
      _example(std::move(example)),
      _allowedValues(allowedValues) {}

// The value is taken as given and not compared with the allowed mask, which is copied unchanged
// into the clone.
SettingPtr NotificationSetting::Clone(NotificationSettingValue value) const {
    return std::make_shared<const NotificationSetting>(_identifier, value, _displayName, _example, _allowedValues);
}

std::vector<NotificationSettingValue> NotificationSetting::AllowedValues() const {
    std::vector<NotificationSettingValue> values;
    // Each known value is tested against the mask by its own bits, so a mask with only the bit of
    // On gives a list holding On alone.
    for (const auto value : kValuesInOrder)
        if (_allowedValues & static_cast<uint32_t>(value))
            values.push_back(value);
    return values;
}

NotificationSettingGroup::NotificationSettingGroup(const fbs::user::NotificationSettingGroup& group)
    : _name(Text(group.name())) {
    if (const auto* settings = group.settings()) {
        _settings.reserve(settings->size());
        for (const auto* setting : *settings)
            if (setting)
                _settings.push_back(std::make_shared<const NotificationSetting>(*setting));
    }
}

NotificationSettingGroup::NotificationSettingGroup(std::string name, std::vector<SettingPtr> settings)
    : _name(std::move(name)), _settings(std::move(settings)) {}

// An identifier that is not in the group is no error: the result then holds the same settings.
// This lets a caller apply one edit to every group without knowing which one contains the setting.
NotificationSettingGroup NotificationSettingGroup::UpdateSetting(const std::string& identifier,
                                                                 NotificationSettingValue value) const {
    std::vector<SettingPtr> settings;
    settings.reserve(_settings.size());
    // Copying the pointer is enough for the others, because a setting is constant once built.
    for (const auto& setting : _settings)
        settings.push_back(setting->Identifier() == identifier ? setting->Clone(value) : setting);
    return NotificationSettingGroup(_name, std::move(settings));
}

NotificationSettings::NotificationSettings(
    const fbs::networking::socket::user::GetNotificationSettingsResponse& response)
    : NotificationSettings(response.push_enabled(), response.in_app_enabled(), response.sms_opted_in(),
                           GroupsOf(response.settings())) {}

NotificationSettings::NotificationSettings(
    const fbs::networking::socket::user::SetNotificationSettingsResponse& response)
    : NotificationSettings(response.push_enabled(), response.in_app_enabled(), response.sms_opted_in(),
                           GroupsOf(response.settings())) {}

NotificationSettings::NotificationSettings(bool pushEnabled, bool inAppEnabled, bool smsOptedIn,
                                           std::vector<NotificationSettingGroup> groups)
    : _pushEnabled(pushEnabled), _inAppEnabled(inAppEnabled), _smsOptedIn(smsOptedIn), _groups(std::move(groups)) {}

bool NotificationSettings::AreSettingsOff() const {
    for (const auto& group : _groups)
        for (const auto& setting : group.Settings())
            if (setting->Value() != NotificationSettingValue::Off)
                return false;
    return true;
}

// With push on and in-app off the switches do not decide, so one setting at FromFollows makes this
// false. With both off the settings are not looked at.
bool NotificationSettings::AreNotificationsOff() const {
    if (!_pushEnabled && !_inAppEnabled)
        return true;
    return AreSettingsOff();
}

}  // namespace ql::Notifications
