#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Appearance.h"
#include "app/GraphicsQuality.h"
#include "app/NewUserJourneyState.h"
#include "app/RenderScale.h"
#include "app/localization/ContentLanguage.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"
#include "platform/analytics/FirstSeenAnalyticsData.h"
#include "platform/analytics/RetentionStats.h"
#include "platform/analytics/TimeSpent.h"

namespace ql {

struct SessionMetadata;

// The client's small persisted values over the engine's settings store.
//
// Keys begin with "Quillmar."; a value of one remote environment lives under
// "Quillmar." + environment name + "." + name, the environment name being
// read from "Quillmar.RemoteEnvironment" at every access, so changing it
// switches the whole per-environment set, the login state included. Names
// that already begin with "Quillmar." get the prefix twice; that doubled key
// is the stored one. Flags are the integers 1 and 0 (anything but 1 reads
// false); stamps are whole seconds since 1970-01-01 UTC.
//
// The session token is a credential: it lives in the platform's protected
// credential storage under its per-environment key, never in the plain
// store, and no log line carries it. A token that an earlier version left in
// the plain store moves to protected storage on its first read.
//
// Static accessors read and write the store on every call and work before
// the module is loaded; the volumes and the graphics quality are cached on
// the loaded instance. Saving happens when the module unloads (and when the
// engine shuts down); the store itself writes a temporary file and renames
// it, so a crash never leaves a torn settings file.
//
// Threading: main thread only, like the signals it raises.
class Settings final : public Module<Settings>, public IModule {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr float DefaultVolume = 1.0f;
    static constexpr float ReducedVolume = 0.7f;

    static constexpr const char* RemoteEnvironmentKey = "Quillmar.RemoteEnvironment";
    static constexpr const char* UserIdKey = "Login.UserId";
    static constexpr const char* SessionTokenKey = "Login.SessionToken";
    // Named after the product-analytics device id it mirrors.
    static constexpr const char* VendorIdKey = "Quillmar.AnalyticsDeviceId";
    static constexpr const char* BatterySaverKey = "Quillmar.Performance.BatterySaver";
    static constexpr const char* LimitedItemPurchasesKey = "Shop.LimitedItemPurchases";
    static constexpr const char* ReconnectInfoKey = "Quillmar.ReconnectInfo";
    static constexpr const char* NewUserJourneyStateKey = "Quillmar.NewUserJourneyState";
    static constexpr const char* TimeSpentKey = "Quillmar.TimeSpent";
    static constexpr const char* FirstSeenAnalyticsDataKey = "Quillmar.FirstSeenAnalyticsData";
    static constexpr const char* RetentionStatsKey = "Quillmar.RetentionStats";

    // Keys.
    static std::string GetEnvironmentLocalSetting(const std::string& name);
    static std::string GetUserIdKey() { return UserIdKey; }
    static std::string GetSessionTokenKey() { return SessionTokenKey; }
    static std::string GetRemoteEnvironmentKey() { return RemoteEnvironmentKey; }

    // Environment and login state. The setters of the first three raise
    // SynchronizedSettingValueChanged with the short key and the new value.
    static std::string RemoteEnvironment();
    static void SetRemoteEnvironment(const std::string& name);
    static std::optional<std::string> LoginUserId();
    static void SetLoginUserId(const std::optional<std::string>& value);
    static std::optional<std::string> LoginSessionToken();
    // Empty or nullopt removes the token from both stores.
    static void SetLoginSessionToken(const std::optional<std::string>& value);
    static std::optional<std::string> LoginUsername();
    static void SetLoginUsername(const std::optional<std::string>& value);
    static bool HasValidLoginInfo();

    // Per-environment flags.
    static bool FirstUserLogin();
    static void SetFirstUserLogin(bool value);
    static bool FirstRunReported();
    static void SetFirstRunReported(bool value);
    static bool RatedTheApp();
    static void SetRatedTheApp(bool value);
    static bool CachingEnabled();
    static void SetCachingEnabled(bool value);
    static bool ArtBuild();
    static void SetArtBuild(bool value);
    static std::optional<std::string> LastRevealedCampaignId();
    static void SetLastRevealedCampaignId(const std::optional<std::string>& value);

    // Per-environment stamps.
    static int LastStoreReviewPromptTimestamp();
    static void SetLastStoreReviewPromptTimestamp(int seconds);
    static TimePoint LastStoreReviewPromptTime();
    static void SetLastStoreReviewPromptTime(TimePoint time);
    static int LastEmailVerificationSentTimestamp();
    static void SetLastEmailVerificationSentTimestamp(int seconds);
    // A negative stamp reads as none; none writes -1.
    static std::optional<TimePoint> LastEmailVerificationSentTime();
    static void SetLastEmailVerificationSentTime(std::optional<TimePoint> time);
    static TimePoint LastVisitedLuckyWheel();
    static void SetLastVisitedLuckyWheel(TimePoint time);
    static TimePoint LastVisitedDailyGifts();
    static void SetLastVisitedDailyGifts(TimePoint time);

    // Cached on the instance.
    float MusicVolume() const { return _musicVolume; }
    void SetMusicVolume(float value);
    float SoundVolume() const { return _soundVolume; }
    void SetSoundVolume(float value);
    float VideoVolume() const { return _videoVolume; }
    void SetVideoVolume(float value);
    float VoiceCallsVolume() const { return _voiceCallsVolume; }
    void SetVoiceCallsVolume(float value);
    float VoiceChannelsVolume() const { return _voiceChannelsVolume; }
    void SetVoiceChannelsVolume(float value);
    bool AreSoundEffectsMuted() const;
    bool IsMusicMutedOnStartup() const { return _musicMutedOnStartup; }
    void SetIsMusicMutedOnStartup(bool value) { _musicMutedOnStartup = value; }
    bool AreVideosMuted() const { return _videoMuted; }
    void SetAreVideosMuted(bool value);
    ql::GraphicsQuality GraphicsQuality() const { return _graphicsQuality; }
    void SetGraphicsQuality(ql::GraphicsQuality value);

    // True when no instance is loaded or the graphics quality is not
    // Quality; setting it, whatever the value, sets the quality to Default.
    static bool BatterySaver();
    static void SetBatterySaver(bool value);

    static ql::RenderScale RenderScale();
    static void SetRenderScale(ql::RenderScale value);
    static ql::Appearance Appearance();
    static void SetAppearance(ql::Appearance value);

    // Global flags. HapticFeedback and DisableImageLoading also set their
    // switches at once.
    static bool HapticFeedback();
    static void SetHapticFeedback(bool value);
    static bool DisableImageLoading();
    static void SetDisableImageLoading(bool value);
    // Stored, but reading always gives false so inventory checks apply.
    static bool DisableClientValidation();
    static void SetDisableClientValidation(bool value);

#define QL_SETTINGS_FLAG(Name) \
    static bool Name();        \
    static void Set##Name(bool value);
    QL_SETTINGS_FLAG(FirstLoginAfterMigration)
    QL_SETTINGS_FLAG(ShownPushNotificationsPrompt)
    QL_SETTINGS_FLAG(DismissedPushNotificationsHint)
    QL_SETTINGS_FLAG(ShownSafetyPopupInVw)
    QL_SETTINGS_FLAG(ShownSafetyPopupInFeed)
    QL_SETTINGS_FLAG(ShownSafetyPopupInInbox)
    QL_SETTINGS_FLAG(ShownSafetyPopupToVoiceHost)
    QL_SETTINGS_FLAG(ShownSafetyPopupToVoiceSpeaker)
    QL_SETTINGS_FLAG(ShownSafetyPopupForVoiceCalls)
    QL_SETTINGS_FLAG(ShownStreakIntroPopup)
    QL_SETTINGS_FLAG(ShownUpgradedClosetPopup)
    QL_SETTINGS_FLAG(ShownContentLanguagePicker)
    QL_SETTINGS_FLAG(RoomSubscriptionInfoShown)
    QL_SETTINGS_FLAG(ShouldShowTravelIndicator)
    QL_SETTINGS_FLAG(WonGiftPopupShown)
    QL_SETTINGS_FLAG(HomeSpawn)
    QL_SETTINGS_FLAG(SeenReferrals)
    QL_SETTINGS_FLAG(AllowRecordingGesture)
    QL_SETTINGS_FLAG(EditorLandscapeUI)
    QL_SETTINGS_FLAG(UsePassthroughVideoPreset)
    QL_SETTINGS_FLAG(HiddenSpectator)
    QL_SETTINGS_FLAG(ShowDeletedPosts)
    QL_SETTINGS_FLAG(ShownDonateHint)
    QL_SETTINGS_FLAG(ShownStyleHint)
    QL_SETTINGS_FLAG(ShownPrankHint)
    QL_SETTINGS_FLAG(ShowGrabMultiSpinConfirmation)
    QL_SETTINGS_FLAG(ForcePortraitUI)
#undef QL_SETTINGS_FLAG

    // Global integers.
    static int AnimationScale();
    static void SetAnimationScale(int value);
    static int LastMigrationVersion();
    static void SetLastMigrationVersion(int value);
    // Year * 10000 + month * 100 + day of the local date.
    static int DontAskToWearPurchasedItemDate();
    static void SetDontAskToWearPurchasedItemDate(int value);
    static void DontAskToWearPurchasedItemAgainToday();
    static bool ShouldAskToWearPurchasedItemToday();

    // The UI language the user chose and the keyboard language the device
    // reports; nullopt when never set.
    static std::optional<std::string> Language();
    static void SetLanguage(std::optional<std::string> code);
    static std::optional<std::string> InputLanguage();
    static void SetInputLanguage(std::string language);
    static constexpr const char* LanguageKey = "Quillmar.Language";
    static constexpr const char* InputLanguageKey = "Quillmar.InputLanguage";

    // Global strings: nullopt when absent; nullopt writes an empty value.
#define QL_SETTINGS_STRING(Name)              \
    static std::optional<std::string> Name(); \
    static void Set##Name(const std::optional<std::string>& value);
    QL_SETTINGS_STRING(EmojiUsage)
    QL_SETTINGS_STRING(LastWhatsNewPostId)
    QL_SETTINGS_STRING(DeviceId)
    QL_SETTINGS_STRING(VendorId)
    QL_SETTINGS_STRING(VendorIdOverride)
    QL_SETTINGS_STRING(IDFA)
    QL_SETTINGS_STRING(IDFV)
    QL_SETTINGS_STRING(ASID)
    QL_SETTINGS_STRING(AID)
    QL_SETTINGS_STRING(GAID)
#undef QL_SETTINGS_STRING

    // Codes joined with ","; empty or absent is the empty list.
    static std::vector<std::string> ContentLanguages();
    static void SetContentLanguages(const std::vector<std::string>& codes);

    // ISO 8601 text in UTC; missing or unreadable text reads as the epoch.
    static TimePoint LastActivityTabOpen();
    static void SetLastActivityTabOpen(TimePoint time);

    // Limited offers: a JSON object from GetLimitedItemKey to
    // {"fileTime": 100-ns intervals since 1601-01-01 UTC}. A stored map that
    // does not parse fails the read with the JSON reader's error.
    static std::string GetLimitedItemKey(const std::string& collectionId, int sectionIndex, int offerIndex);
    static void SaveLimitedItemPurchase(const std::string& collectionId, int sectionIndex, int offerIndex);
    static std::optional<TimePoint> GetLimitedItemPurchaseDateTime(const std::string& collectionId,
                                                                   int sectionIndex, int offerIndex);
    // The whole map as stored; nullopt deletes the key.
    static std::optional<std::string> LimitedItemPurchasesJson();
    static void SetLimitedItemPurchasesJson(const std::optional<std::string>& json);

    // Optional JSON records: absent, empty or unreadable text (logged) reads
    // as none; none writes an empty value.
    static std::optional<ql::NewUserJourneyState> NewUserJourneyState();
    static void SetNewUserJourneyState(const std::optional<ql::NewUserJourneyState>& value);
    static std::optional<ql::TimeSpent> TimeSpent();
    static void SetTimeSpent(const std::optional<ql::TimeSpent>& value);
    static std::optional<ql::FirstSeenAnalyticsData> FirstSeenAnalyticsData();
    static void SetFirstSeenAnalyticsData(const std::optional<ql::FirstSeenAnalyticsData>& value);
    static std::optional<ql::RetentionStats> RetentionStats();
    static void SetRetentionStats(const std::optional<ql::RetentionStats>& value);

    // The optional JSON values as stored, for records whose types live
    // above this layer (the reconnect offer): nullopt when absent or empty.
    // Their owners parse the text with SettingsJson (app/SettingsJson.h),
    // which reads a broken value as none.
    static std::optional<std::string> GetJsonText(const std::string& key);
    static void SetJsonText(const std::string& key, const std::optional<std::string>& json);

    // Forgets the signed-in user: clears the user name, the session token
    // and the user id (in that order, the last two signalling), the limited
    // offers, the safety popups, the room-subscription hint, the last
    // revealed campaign, the reconnect offer and the new-user journey. Ids
    // of the device, volumes and the environment stay.
    static void ClearUserData();

    // The account's settings that the server owns, set from each session's
    // metadata while the module is loaded: the safety-lock flags and the
    // content languages (offered ones sorted by code; the picked ones the
    // stored codes, else the input or UI language when offered, else "en").
    bool ShowEnablePinWarning() const { return _showEnablePinWarning; }
    void SetShowEnablePinWarning(bool value) { _showEnablePinWarning = value; }
    bool PinEnabled() const { return _pinEnabled; }
    void SetPinEnabled(bool value) { _pinEnabled = value; }
    const std::vector<ContentLanguage>& AvailableContentLanguages() const { return _availableContentLanguages; }
    void SetAvailableContentLanguages(std::vector<ContentLanguage> value) {
        _availableContentLanguages = std::move(value);
    }
    const std::vector<ContentLanguage>& SelectedContentLanguages() const { return _selectedContentLanguages; }
    void SetSelectedContentLanguages(std::vector<ContentLanguage> value) {
        _selectedContentLanguages = std::move(value);
    }
    // Sets the picked languages and stores their codes.
    void UpdateSelectedContentLanguages(std::vector<ContentLanguage> languages);
    // The stored selection as above, given the offered languages.
    std::vector<ContentLanguage> StoredContentLanguageSelection() const;

    void OnSessionMetadata(const SessionMetadata& metadata);

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void SetVolume(float& cache, const char* key, float value, int signal);

    float _musicVolume = DefaultVolume;
    bool _musicMutedOnStartup = false;
    float _soundVolume = DefaultVolume;
    float _videoVolume = DefaultVolume;
    bool _videoMuted = false;
    float _voiceCallsVolume = DefaultVolume;
    float _voiceChannelsVolume = DefaultVolume;
    ql::GraphicsQuality _graphicsQuality = ql::GraphicsQuality::Default;
    bool _showEnablePinWarning = false;
    bool _pinEnabled = false;
    std::vector<ContentLanguage> _availableContentLanguages;
    std::vector<ContentLanguage> _selectedContentLanguages;
    bool _listening = false;
};

}  // namespace ql
