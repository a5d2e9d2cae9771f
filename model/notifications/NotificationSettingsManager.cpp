/*
 * Holds the user's notification settings, applies edits locally at once and sends them to the
 * server later. An edit replaces the held settings, announces them and starts the debouncer, whose
 * callback sends the complete state in one request. The SMS opt-in can also go out on its own,
 * without waiting for the debouncer. Answers arrive after other things may have happened, so a
 * request remembers _generation when it begins, and its answer replaces the settings only if no
 * edit or change of user has raised the counter since.
 */
#include "model/notifications/NotificationSettingsManager.h"

#include <utility>

#include "app/signals/SessionMetadata.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "net/RequireSession.h"
#include "net/SessionSend.h"
#include "protocol/ServerMessage.h"
#include "protocol/User_generated.h"

namespace ql::Notifications {

namespace user = fbs::networking::socket::user;

namespace {

std::shared_ptr<Session> RequireSession() {
    return RequireLoadedSession("the notification settings cannot be asked of the server");
}

}  // namespace

// The string is created first because FlatBuffers does not allow one while a table is being built.
// The returned offset is valid only within this builder.
flatbuffers::Offset<user::SetNotificationSettingValue> NotificationSettingsManager::NotificationSettingUpdate::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    const auto identifier = builder.CreateString(Identifier);
    return user::CreateSetNotificationSettingValue(builder, identifier, Value);
}

// Flattens the groups into one list, since the request names settings by identifier alone: groups
// of three and two settings give five entries.
NotificationSettingsManager::NotificationSettingsUpdate NotificationSettingsManager::NotificationSettingsUpdate::Of(
    const NotificationSettings& settings) {
    NotificationSettingsUpdate update;
    update.PushEnabled = settings.PushEnabled();
    update.InAppEnabled = settings.InAppEnabled();
    update.SmsOptedIn = settings.SmsOptedIn();
    for (const auto& group : settings.Groups())
        for (const auto& setting : group.Settings())
            update.Settings.push_back({setting->Identifier(), setting->Value()});
    return update;
}

NotificationSettingsManager::NotificationSettingsManager() = default;

// Cancels the debounced send if one is still running; an opt-in request runs under its caller's
// context and is not touched.
NotificationSettingsManager::~NotificationSettingsManager() {
    AsyncContext::Cancel(_settingsContext);
}

base::Task<> NotificationSettingsManager::LoadAsync(std::shared_ptr<AsyncContext>) {
    // The callback holds a bare this, so the debouncer must not fire once the manager is gone;
    // Unload stops it.
    _settingsDebouncer.OnReady = [this] { SynchroniseSettings(); };
    Signal<>::AddListener<SessionMetadata>({this, &NotificationSettingsManager::OnSessionMetadata});
    co_return;
}

void NotificationSettingsManager::Unload() {
    Signal<>::RemoveListener<SessionMetadata>({this, &NotificationSettingsManager::OnSessionMetadata});
    AsyncContext::Cancel(_settingsContext);
    _settingsDebouncer.Stop();
}

// A repeated signal for the same user, as after a reconnect, leaves the settings and waiting edits
// as they are. Settings stored while no user id was known carry none, so they are dropped as soon
// as a signal names a user.
void NotificationSettingsManager::OnSessionMetadata(const SessionMetadata& signal) {
    std::optional<std::string> userId;
    if (signal.User && signal.User->local_user() && signal.User->local_user()->id())
        userId = signal.User->local_user()->id()->str();
    // An answer still on its way for the last user no longer counts.
    if (_sessionUserId && _sessionUserId != userId)
        ++_generation;
    _sessionUserId = userId;
    if (!_settings || _settingsUserId == userId)
        return;
    // Another user's settings: nothing of them may be edited or sent now.
    _settings.reset();
    _settingsUserId.reset();
    _pendingSmsOptIn.reset();
    ++_generation;
    _settingsDebouncer.Stop();
    AsyncContext::Cancel(_settingsContext);
}

// Stamps the settings with the current session's user, which OnSessionMetadata later compares to
// decide whether they may stay. Every new non-null state passes through here, so listeners hear of
// edits and server answers alike.
void NotificationSettingsManager::SetSettings(SettingsPtr settings) {
    _settings = std::move(settings);
    _settingsUserId = _sessionUserId;
    Signal<>::Dispatch(NotificationSettingsUpdated{_settings});
}

base::Task<NotificationSettingsManager::SettingsPtr> NotificationSettingsManager::GetNotificationSettingsAsync() {
    const auto session = RequireSession();
    // Taken before the wait. If it is 4 here and the user edits a setting meanwhile, the counter
    // is 5 when the answer arrives and the answer is dropped.
    const auto generation = _generation;
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateGetNotificationSettingsRequest(*fbb);
    const auto answer =
        co_await session->SendAsync<user::GetNotificationSettingsRequest, user::GetNotificationSettingsResponse>(
            AsyncContext::Current(), std::move(fbb), request);
    if (generation == _generation)
        SetSettings(std::make_shared<const NotificationSettings>(*answer));
    // Returns what is held now, not necessarily this answer: the edited settings after an edit, or
    // null if a change of user cleared them.
    co_return _settings;
}

// Only stored settings count as cached, so two callers that arrive before the first answer each
// send a request.
base::Task<NotificationSettingsManager::SettingsPtr> NotificationSettingsManager::LoadCachedNotificationSettingsAsync() {
    if (_settings)
        co_return _settings;
    co_return co_await GetNotificationSettingsAsync();
}

void NotificationSettingsManager::TogglePushEnabled(bool pushEnabled) {
    UpdateSettings({.PushEnabled = pushEnabled});
}

void NotificationSettingsManager::ToggleInAppEnabled(bool inAppEnabled) {
    UpdateSettings({.InAppEnabled = inAppEnabled});
}

void NotificationSettingsManager::ToggleSmsOptedIn(bool smsOptedIn) {
    // The user's latest choice wins over an opt-in still on its way.
    _pendingSmsOptIn.reset();
    UpdateSettings({.SmsOptedIn = smsOptedIn});
}

void NotificationSettingsManager::UpdateSetting(const std::string& identifier, NotificationSettingValue value) {
    UpdateSettings({.Setting = std::make_pair(identifier, value)});
}

// Exactly the fields present in the edit change and the rest is carried over. An identifier that
// matches no setting still counts as an edit and starts the debouncer.
void NotificationSettingsManager::UpdateSettings(const Edit& edit) {
    if (!_settings)
        throw base::InvalidOperationException("The notification settings are edited before they were loaded.");
    std::vector<NotificationSettingGroup> groups;
    if (edit.Setting) {
        groups.reserve(_settings->Groups().size());
        for (const auto& group : _settings->Groups())
            groups.push_back(group.UpdateSetting(edit.Setting->first, edit.Setting->second));
    } else {
        groups = _settings->Groups();
    }
    // Raised before the new state is stored, so the answer to a request sent earlier cannot
    // overwrite this edit.
    ++_generation;
    const auto userId = _settingsUserId;
    SetSettings(std::make_shared<const NotificationSettings>(
        edit.PushEnabled.value_or(_settings->PushEnabled()), edit.InAppEnabled.value_or(_settings->InAppEnabled()),
        edit.SmsOptedIn.value_or(_settings->SmsOptedIn()), std::move(groups)));
    // An edit keeps the settings with the user they were fetched for.
    _settingsUserId = userId;
    _settingsDebouncer.Start();
}

void NotificationSettingsManager::SynchroniseSettings() {
    // A newer send carries the complete state, so the one still running has nothing to add.
    AsyncContext::Cancel(_settingsContext);
    auto self = std::static_pointer_cast<NotificationSettingsManager>(shared_from_this());
    _settingsContext = Async::Run([self](AsyncContext::Ptr ctx) -> base::Task<> {
        co_await self->DoSynchroniseSettingsAsync(ctx);
        // A later call may have put its own context here; clearing that one would leave the newer
        // send impossible to cancel.
        if (self->_settingsContext == ctx)
            self->_settingsContext.reset();
    });
}

base::Task<> NotificationSettingsManager::DoSynchroniseSettingsAsync(std::shared_ptr<AsyncContext> ctx) {
    if (!_settings)
        co_return;
    const auto generation = _generation;
    // An opt-in sent on its own and not yet answered goes with the edits, or
    // this request would take it back on the server.
    const NotificationSettings toSend(_settings->PushEnabled(), _settings->InAppEnabled(),
                                      _pendingSmsOptIn.value_or(_settings->SmsOptedIn()), _settings->Groups());
    // The request refers to toSend, which lives in this coroutine's frame until the answer is in.
    const auto answer = co_await SendSettingsAsync(std::move(ctx), toSend);
    if (generation == _generation)
        SetSettings(answer);
}

// Sends every setting, not just the changed ones, and returns the answer without storing it; the
// callers decide that by their generation.
base::Task<NotificationSettingsManager::SettingsPtr> NotificationSettingsManager::SendSettingsAsync(
    std::shared_ptr<AsyncContext> ctx, const NotificationSettings& settings) {
    const auto session = RequireSession();
    const auto update = NotificationSettingsUpdate::Of(settings);
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    std::vector<flatbuffers::Offset<user::SetNotificationSettingValue>> values;
    values.reserve(update.Settings.size());
    // The nested tables, then the vector, must be finished before the request table is begun, as
    // FlatBuffers builds from the inside out.
    for (const auto& setting : update.Settings)
        values.push_back(setting.Serialize(*fbb));
    const auto valuesOffset = fbb->CreateVector(values);
    const auto request = user::CreateSetNotificationSettingsRequest(*fbb, update.PushEnabled, update.InAppEnabled,
                                                                    valuesOffset, update.SmsOptedIn);
    const auto answer =
        co_await session->SendAsync<user::SetNotificationSettingsRequest, user::SetNotificationSettingsResponse>(
            std::move(ctx), std::move(fbb), request);
    co_return std::make_shared<const NotificationSettings>(*answer);
}

// Sends the opt-in at once together with the current settings. The held settings keep the old
// opt-in until the answer arrives; meanwhile _pendingSmsOptIn carries the new value, so that a
// debounced send in between includes it.
base::Task<> NotificationSettingsManager::UpdateSmsOptInAsync(bool optIn) {
    if (!_settings)
        throw base::InvalidOperationException("The notification settings are edited before they were loaded.");
    const NotificationSettings toSend(_settings->PushEnabled(), _settings->InAppEnabled(), optIn, _settings->Groups());
    const auto generation = _generation;
    const auto userId = _settingsUserId;
    // Numbers the opt-in requests: if request 2 starts while request 1 is waiting, request 1 finds
    // 2 in the counter and leaves the pending value to its successor.
    const auto request = ++_smsRequests;
    _pendingSmsOptIn = optIn;
    std::shared_ptr<const NotificationSettings> answer;
    try {
        answer = co_await SendSettingsAsync(AsyncContext::Current(), toSend);
    } catch (...) {
        if (_smsRequests == request)
            _pendingSmsOptIn.reset();
        throw;
    }
    // Neither a toggle of the opt-in nor a later opt-in came after this one.
    const bool latest = _smsRequests == request && _pendingSmsOptIn;
    // Comes after latest has been computed, because that test reads the pending value cleared
    // here.
    if (_smsRequests == request)
        _pendingSmsOptIn.reset();
    // Without edits in between, the whole answer is taken. Otherwise only its opt-in is merged
    // into the edited settings, provided they still belong to the same user and no later opt-in
    // choice was made.
    if (generation == _generation) {
        SetSettings(answer);
    } else if (latest && _settings && _settingsUserId == userId) {
        // Edits followed: keep them, with the opt-in the server now holds.
        SetSettings(std::make_shared<const NotificationSettings>(_settings->PushEnabled(), _settings->InAppEnabled(),
                                                                 answer->SmsOptedIn(), _settings->Groups()));
    }
}

}  // namespace ql::Notifications
