/*
 * Joins a push provider and the device's local notifications to the app's signals and the user's
 * notification settings. Provider and service wait in static slots: the constructor reads the
 * service, LoadAsync the provider, and with no provider loading ends before any listener or
 * callback is attached. A local notification is judged twice by CheckNotificationPermissions,
 * against the push switch when scheduled and the in-app switch when it fires. Those checks may
 * have to fetch settings, so they run as coroutines that hold the manager.
 */
#include "model/notifications/PushNotificationManager.h"

#include <utility>

#include "app/Settings.h"
#include "app/signals/PushNotificationsNativeTokenAssigned.h"
#include "app/signals/PushNotificationsPermissionChanged.h"
#include "app/signals/SessionBegin.h"
#include "app/signals/SessionEnd.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "engine/Application.h"
#include "model/notifications/NotificationScheduler.h"
#include "model/notifications/NotificationSettingsManager.h"
#include "model/notifications/PushNotificationProcessor.h"
#include "model/users/UserManager.h"
#include "platform/notifications/LocalNotificationService.h"

namespace ql::Notifications {

namespace {

// Function-local, so the slot is built on first use, whatever the order of static initialisation;
// returned by reference because SetProvider assigns through it.
std::shared_ptr<PushNotificationProvider>& ConfiguredProvider() {
    static std::shared_ptr<PushNotificationProvider> provider;
    return provider;
}

std::shared_ptr<LocalNotificationService>& ConfiguredService() {
    static std::shared_ptr<LocalNotificationService> service;
    return service;
}

// The first setting of that identifier over all groups, or null.
const NotificationSetting* FindSetting(const NotificationSettings& settings, const std::string& identifier) {
    // The returned pointer owns nothing: both callers keep the settings' shared_ptr in a local for
    // as long as they read the setting.
    for (const auto& group : settings.Groups())
        for (const auto& setting : group.Settings())
            if (setting->Identifier() == identifier)
                return setting.get();
    return nullptr;
}

// Null when there is no settings manager, which both callers answer with false. A failed fetch is
// not caught here and passes to whoever awaits.
base::Task<std::shared_ptr<const NotificationSettings>> LoadSettingsAsync() {
    const auto manager = NotificationSettingsManager::Instance();
    if (!manager)
        co_return nullptr;
    co_return co_await manager->LoadCachedNotificationSettingsAsync();
}

}  // namespace

void PushNotificationManager::SetProvider(std::shared_ptr<PushNotificationProvider> provider) {
    ConfiguredProvider() = std::move(provider);
}

// Read in the constructor only, so a manager already built keeps the service it has.
void PushNotificationManager::SetLocalNotificationService(std::shared_ptr<LocalNotificationService> service) {
    ConfiguredService() = std::move(service);
}

// _service is declared before _notificationScheduler and so initialised first; the scheduler must
// share the very service whose fire callback LoadAsync sets.
PushNotificationManager::PushNotificationManager()
    : _service(ConfiguredService()
                   ? ConfiguredService()
                   : std::make_shared<LocalNotificationService>(
                         std::filesystem::path(engine::Application::PersistentDataPath()) / "local-notifications.json")),
      _notificationScheduler(std::make_unique<DeviceNotificationScheduler>(_service)) {}

// Defined here because the header only forward-declares INotificationScheduler, and deleting
// through the unique_ptr needs the complete type.
PushNotificationManager::~PushNotificationManager() = default;

base::Task<> PushNotificationManager::LoadAsync(std::shared_ptr<AsyncContext> ctx) {
    // Taken once per load: a later SetProvider does not change a loaded manager, and a null
    // _provider means push is off for the other methods.
    _provider = ConfiguredProvider();
    if (!_provider)
        co_return;
    Signal<>::AddListener<SessionBegin>({this, &PushNotificationManager::OnSessionBegin});
    Signal<>::AddListener<SessionEnd>({this, &PushNotificationManager::OnSessionEnd});
    // The handlers go on before the provider's own LoadAsync, so an event raised while it loads
    // already finds them.
    _provider->OnNotification = [](const std::map<std::string, std::string>& data) {
        PushNotificationProcessor::Process(&data);
    };
    _provider->OnPermissionChanged = [](bool granted) {
        Signal<>::Dispatch(PushNotificationsPermissionChanged{granted});
    };
    _provider->OnNativePushTokenAssigned = [](const std::string& token) {
        Signal<>::Dispatch(PushNotificationsNativeTokenAssigned{token});
    };
    co_await _provider->LoadAsync(std::move(ctx));
    // Set before Start, so a notification that fires right away is not missed. The callback holds
    // a bare `this`, so it has to be cleared while the manager lives, as Unload does.
    _service->SetFireCallback([this](const LocalNotificationService::Notification& notification) {
        OnLocalNotificationFired(notification.ChannelId, notification.IntentData);
    });
    _notificationScheduler->Initialize();
    _service->Start();
}

void PushNotificationManager::Unload() {
    if (!_provider)
        return;
    _provider->Unload();
    // The static slot may keep the provider alive after this, so its handlers are taken off rather
    // than left to run for an unloaded manager.
    _provider->OnNotification = nullptr;
    _provider->OnPermissionChanged = nullptr;
    _provider->OnNativePushTokenAssigned = nullptr;
    _service->Stop();
    _service->SetFireCallback(nullptr);
    _notificationScheduler->Dispose();
    Signal<>::RemoveListener<SessionBegin>({this, &PushNotificationManager::OnSessionBegin});
    Signal<>::RemoveListener<SessionEnd>({this, &PushNotificationManager::OnSessionEnd});
    // Last, because the session listeners use _provider without a null test and must be gone
    // before it is.
    _provider.reset();
}

void PushNotificationManager::OnSessionBegin(const SessionBegin&) {
    const auto users = UserManager::Instance();
    // With no user manager this passes null, which unbinds the subscription.
    _provider->SetUser(users ? users->LocalUser() : nullptr);
}

void PushNotificationManager::OnSessionEnd(const SessionEnd& signal) {
    // A lost connection keeps the binding; only a logout ends it.
    if (signal.Logout())
        _provider->SetUser(nullptr);
}

void PushNotificationManager::RequestPushNotificationsPermissionAsync() {
    if (!_provider) {
        Settings::SetShownPushNotificationsPrompt(true);
        return;
    }
    if (Settings::ShownPushNotificationsPrompt())
        return;
    // The answer may come after this manager is gone, so the callback looks the instance up
    // instead of capturing `this`.
    _provider->RequestPermission([](NativePermission permission) {
        if (const auto self = PushNotificationManager::Instance())
            self->OnPermission(permission);
    });
    _provider->Initialize();
}

void PushNotificationManager::OnPermission(NativePermission permission) {
    // No decision yet: the prompt is not marked as shown, so a later request asks again. Denied
    // sends the signal with false and, like Authorized, ends the asking.
    if (permission == NativePermission::NotDetermined)
        return;
    Signal<>::Dispatch(PushNotificationsPermissionChanged{permission == NativePermission::Authorized});
    Settings::SetShownPushNotificationsPrompt(true);
}

bool PushNotificationManager::IsPermissionGranted() const {
    return _provider && _provider->PermissionGranted();
}

ql::NativePermission PushNotificationManager::GetNativePermission() const {
    return _provider ? _provider->GetNativePermission() : NativePermission::NotDetermined;
}

std::optional<std::string> PushNotificationManager::NativeDeviceToken() const {
    return _provider ? _provider->DeviceToken() : std::nullopt;
}

// The identifier is taken by value because the coroutine can suspend before using it, when a
// caller's string might no longer exist.
base::Task<bool> PushNotificationManager::CheckPushNotificationPermission(std::string identifier) {
    const auto settings = co_await LoadSettingsAsync();
    // Tested after the await, since Unload may have reset _provider in the meantime.
    if (!_provider || !_provider->PermissionGranted() || !settings || !settings->PushEnabled())
        co_return false;
    const auto* setting = FindSetting(*settings, identifier);
    if (!setting) {
        Log::Warning("PushNotificationManager.CheckPushNotificationPermission: Tried to verify permissions for " +
                     identifier + " that was not found in notification settings.");
        co_return false;
    }
    co_return setting->Value() != NotificationSettingValue::Off;
}

// Two gates: the overall switch picked by `remote`, then the kind's own setting, where anything
// but Off passes. With push on and in-app off, a kind that is not Off gives true for remote and
// false otherwise. The system permission is not asked here, unlike in
// CheckPushNotificationPermission.
base::Task<bool> PushNotificationManager::CheckNotificationPermissions(LocalNotifications kind, bool remote) {
    const auto settings = co_await LoadSettingsAsync();
    if (!settings || !(remote ? settings->PushEnabled() : settings->InAppEnabled()))
        co_return false;
    const auto identifier = ToServerIdentifier(kind);
    const auto* setting = FindSetting(*settings, identifier);
    if (!setting) {
        Log::Warning("PushNotificationManager.CheckLocalNotificationPermissions: Tried to verify permissions for " +
                     std::string(NameOf(kind)) + " with a server identifier " + identifier +
                     " that was not found in notification settings.");
        co_return false;
    }
    co_return setting->Value() != NotificationSettingValue::Off;
}

void PushNotificationManager::ScheduleNotification(LocalNotifications kind, std::string message,
                                                   base::DateTime fireTime, std::optional<std::string> mediaUrl,
                                                   std::optional<std::string> deeplinkUrl) {
    // Without a provider the channel is never registered and nothing would
    // ever show what fired.
    if (!_provider)
        return;
    // The task shares ownership of the manager, so it stays alive while the settings are fetched.
    auto self = std::static_pointer_cast<PushNotificationManager>(shared_from_this());
    Async::Run([self, kind, message = std::move(message), fireTime, mediaUrl = std::move(mediaUrl),
                deeplinkUrl = std::move(deeplinkUrl)]() -> base::Task<> {
        if (!co_await self->CheckNotificationPermissions(kind, true))
            co_return;
        const LocalNotification notification{kind, message, mediaUrl, deeplinkUrl};
        // The kind's number is the key that CancelScheduledNotification passes too, so both must
        // use the same cast. The JSON carries the whole notification to OnLocalNotificationFired,
        // which reads it back.
        self->_notificationScheduler->ScheduleNotification(static_cast<int>(kind), message, fireTime,
                                                           notification.ToJson());
    });
}

void PushNotificationManager::CancelScheduledNotification(LocalNotifications kind) {
    _notificationScheduler->CancelScheduledNotification(static_cast<int>(kind));
}

void PushNotificationManager::OnLocalNotificationFired(const std::string& channelId, const std::string& data) {
    // The service can be supplied from outside and report other channels; only this scheduler's
    // data is read as LocalNotification JSON.
    if (channelId != DeviceNotificationScheduler::ChannelId)
        return;
    auto self = std::static_pointer_cast<PushNotificationManager>(shared_from_this());
    // `data` is copied, as the task can outlive the notification it was passed from.
    Async::Run([self, data]() -> base::Task<> {
        const auto notification = LocalNotification::FromJson(data);
        // Asked again because the settings may have changed since scheduling; a refusal drops the
        // notification silently.
        if (co_await self->CheckNotificationPermissions(notification.LocalNotificationType, false))
            Signal<>::Dispatch(LocalNotificationTriggered{notification});
    });
}

}  // namespace ql::Notifications
