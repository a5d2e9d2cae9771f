#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/timing/CallsDebouncer.h"
#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "model/notifications/NotificationSettings.h"

namespace fbs::networking::socket::user {
struct SetNotificationSettingValue;
}

namespace ql {
class AsyncContext;
struct SessionMetadata;
}  // namespace ql

namespace ql::Notifications {

// The signed-in user's notification settings as the server keeps them.
// Fetched on demand and held from then on; an edit is shown at once through
// NotificationSettingsUpdated and the whole set is sent SynchroniseDelay
// seconds after the last edit of a burst, whose answer is then held.
//
// An answer whose request an edit followed is not stored over that edit,
// and settings fetched for one user are dropped when a session begins for
// another, so nothing of theirs is ever sent for the next.
//
// Threading: main thread only; it holds no locks.
class NotificationSettingsManager final : public Module<NotificationSettingsManager>, public IModule {
public:
    static constexpr float SynchroniseDelay = 0.5f;

    using SettingsPtr = std::shared_ptr<const NotificationSettings>;

    // One (identifier, value) pair of the change request.
    struct NotificationSettingUpdate {
        std::string Identifier;
        NotificationSettingValue Value = NotificationSettingValue::Off;

        flatbuffers::Offset<fbs::networking::socket::user::SetNotificationSettingValue> Serialize(
            flatbuffers::FlatBufferBuilder& builder) const;
    };

    // Everything one change request carries.
    struct NotificationSettingsUpdate {
        bool PushEnabled = false;
        bool InAppEnabled = false;
        bool SmsOptedIn = false;
        std::vector<NotificationSettingUpdate> Settings;

        // Every setting of every group, in order; an identifier in two
        // groups is listed twice.
        static NotificationSettingsUpdate Of(const NotificationSettings& settings);
    };

    NotificationSettingsManager();
    ~NotificationSettingsManager() override;

    // Null before the first fetch.
    const SettingsPtr& Settings() const { return _settings; }

    // Always asks the server. Fails with the request's error, the held
    // settings left as they were.
    base::Task<SettingsPtr> GetNotificationSettingsAsync();
    // The held settings, fetched first when there are none.
    base::Task<SettingsPtr> LoadCachedNotificationSettingsAsync();

    // Local edits; each raises NotificationSettingsUpdated at once and
    // restarts the wait before the change request. They need held settings
    // (InvalidOperationException otherwise).
    void TogglePushEnabled(bool pushEnabled);
    void ToggleInAppEnabled(bool inAppEnabled);
    void ToggleSmsOptedIn(bool smsOptedIn);
    // Every setting of that identifier, in whichever group.
    void UpdateSetting(const std::string& identifier, NotificationSettingValue value);

    // Sends the held settings with this opt-in at once; the held settings
    // change only with the answer. The pending wait is left alone, but a
    // change request sent before the answer carries this opt-in too, unless
    // ToggleSmsOptedIn came after.
    base::Task<> UpdateSmsOptInAsync(bool optIn);

private:
    struct Edit {
        std::optional<bool> PushEnabled;
        std::optional<bool> InAppEnabled;
        std::optional<bool> SmsOptedIn;
        std::optional<std::pair<std::string, NotificationSettingValue>> Setting;
    };

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnSessionMetadata(const SessionMetadata& signal);
    void SetSettings(SettingsPtr settings);
    void UpdateSettings(const Edit& edit);
    void SynchroniseSettings();
    // The answer to the change request carrying `settings`.
    base::Task<SettingsPtr> SendSettingsAsync(std::shared_ptr<AsyncContext> ctx, const NotificationSettings& settings);
    base::Task<> DoSynchroniseSettingsAsync(std::shared_ptr<AsyncContext> ctx);

    SettingsPtr _settings;
    CallsDebouncer _settingsDebouncer{SynchroniseDelay};
    std::shared_ptr<AsyncContext> _settingsContext;
    // Counts local edits and user changes, so that an answer to a request
    // made before either is known to be stale.
    uint64_t _generation = 0;
    // The signed-in user of the latest session, and whose the held settings are.
    std::optional<std::string> _sessionUserId;
    std::optional<std::string> _settingsUserId;
    // The opt-in of the latest UpdateSmsOptInAsync until its answer, and a
    // count of those calls.
    std::optional<bool> _pendingSmsOptIn;
    uint64_t _smsRequests = 0;
};

}  // namespace ql::Notifications
