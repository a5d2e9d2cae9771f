/*
 * Reads and writes the user's settings through PlayerPrefs, except for the session token, which
 * belongs in the credential store. Keys built with Local carry the name of the current
 * environment, so each environment has its own login, while fixed keys are shared between
 * environments. LoadAsync copies the volumes and graphics quality into fields, moves plain tokens
 * and starts listening for session metadata. Setters of the cached values update the field and the
 * store before they signal a change. Session metadata brings the available content languages, from
 * which the selection is worked out again.
 */
#include "app/Settings.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "app/RoundTripTime.h"
#include "app/imaging/ImageExtensions.h"
#include "app/globalization/CultureInfo.h"
#include "app/localization/LocalizationManager.h"
#include "app/signals/MusicVolumeChanged.h"
#include "app/signals/SessionMetadata.h"
#include "app/signals/PerformanceSettingChanged.h"
#include "app/signals/SoundVolumeChanged.h"
#include "app/signals/SynchronizedSettingValueChanged.h"
#include "app/signals/VideoVolumeChanged.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "core/Signal.h"
#include "engine/PlayerPrefs.h"
#include "platform/CredentialStorage.h"
#include "protocol/Models_generated.h"
#include "platform/Taptic.h"

namespace ql {

namespace {

using engine::PlayerPrefs;
using TimePoint = Settings::TimePoint;

constexpr const char* kDefaultEnvironment = "Production";
constexpr const char* kGraphicsQualityKey = "Quillmar.Performance.GraphicsQuality";
constexpr const char* kRenderScaleKey = "Quillmar.Performance.RenderScale";
constexpr const char* kAppearanceKey = "Quillmar.Appearance";
constexpr const char* kMusicVolumeKey = "Quillmar.Audio.MusicVolume";
constexpr const char* kSoundVolumeKey = "Quillmar.Audio.SoundVolume";
constexpr const char* kVideoVolumeKey = "Quillmar.Audio.VideoVolume";
constexpr const char* kVoiceCallsVolumeKey = "Quillmar.Audio.VoiceCallsVolume";
constexpr const char* kVoiceChannelsVolumeKey = "Quillmar.Audio.VoiceChannelsVolume";
constexpr const char* kHapticFeedbackKey = "Quillmar.Audio.HapticFeedback";
constexpr const char* kDisableImageLoadingKey = "Quillmar.Developer.DisableImageLoading";
constexpr const char* kLastActivityTabOpenKey = "Quillmar.Activity.LastOpen";

// An unscoped enum, so its values convert to the plain int that SetVolume takes.
enum VolumeSignal { kNoSignal, kMusicSignal, kSoundSignal, kVideoSignal };

// Only a stored 1 is true. The default counts just while the key is absent, so another number such
// as 2 reads as false even where the default is true.
bool GetFlag(const std::string& key, bool defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void SetFlag(const std::string& key, bool value) {
    PlayerPrefs::SetInt(key, value ? 1 : 0);
}

// Tells an absent key from an empty text: the first gives nullopt, the second an empty string.
// Callers that mean "has a value" must check for both, as HasValidLoginInfo does.
std::optional<std::string> GetText(const std::string& key) {
    if (!PlayerPrefs::HasKey(key))
        return std::nullopt;
    return PlayerPrefs::GetString(key);
}

// Writes nullopt as empty text and leaves the key in place, so GetText afterwards returns an empty
// string and not nullopt.
void SetText(const std::string& key, const std::optional<std::string>& value) {
    PlayerPrefs::SetString(key, value.value_or(std::string()));
}

// Reads the environment on each call, so a key must not be kept across a change of environment.
std::string Local(const char* name) {
    return Settings::GetEnvironmentLocalSetting(name);
}

TimePoint FromSeconds(std::int64_t seconds) {
    return TimePoint(std::chrono::seconds(seconds));
}

int ToSeconds(TimePoint time) {
    // Whole seconds, the fraction dropped toward zero.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

// The local date as one number: 1 May 2024 is 2024 * 10000 + 5 * 100 + 1 = 20240501. It changes at
// local midnight, not at midnight UTC.
int TodayNumber() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The position of the name in the table is the enum's number, so the table must list the names in
// the enum's order, from 0 without gaps. Absent or unknown text gives the fallback.
template <class E, std::size_t N>
E ParseName(const std::string& key, const char* const (&names)[N], E fallback) {
    const std::string stored = PlayerPrefs::GetString(key);
    for (std::size_t i = 0; i < N; ++i)
        if (stored == names[i])
            return static_cast<E>(i);
    return fallback;
}

// These names are what the store holds. Renaming one makes values saved under the old name read as
// the fallback.
constexpr const char* kRenderScaleNames[] = {"Low", "Medium", "High"};
constexpr const char* kAppearanceNames[] = {"None", "System", "Dark", "Light"};

void SignalSynchronized(const char* key, const std::string& value) {
    Signal<>::Dispatch(SynchronizedSettingValueChanged{key, value});
}

}  // namespace

// With the environment "Production" and the name "RatedTheApp" the key is
// "Quillmar.Production.RatedTheApp".
std::string Settings::GetEnvironmentLocalSetting(const std::string& name) {
    return "Quillmar." + RemoteEnvironment() + "." + name;
}

std::string Settings::RemoteEnvironment() {
    return PlayerPrefs::GetString(RemoteEnvironmentKey, kDefaultEnvironment);
}

// Works at once: the next key built by Local has the new name in it, so the login read afterwards
// is that of the new environment. The values of the old one stay stored under their own keys.
void Settings::SetRemoteEnvironment(const std::string& name) {
    PlayerPrefs::SetString(RemoteEnvironmentKey, name);
    SignalSynchronized(RemoteEnvironmentKey, name);
}

std::optional<std::string> Settings::LoginUserId() {
    return GetText(Local(UserIdKey));
}

void Settings::SetLoginUserId(const std::optional<std::string>& value) {
    SetText(Local(UserIdKey), value);
    // Listeners get the bare key without the environment's name, and empty text in place of
    // nullopt.
    SignalSynchronized(UserIdKey, value.value_or(std::string()));
}

namespace {

// Moves a token that an earlier version left in the plain store into
// protected storage, unless protected storage holds one already; the plain
// copy is dropped either way once the protected store has a token. Returns
// the token now in force. A token that could not be moved stays where it is
// rather than being lost.
std::optional<std::string> MovePlainToken(ICredentialStore& store, const std::string& key, bool& changed) {
    const std::string legacy = PlayerPrefs::GetString(key);
    std::optional<std::string> protectedToken;
    try {
        // Reading first lets a token already in protected storage win over the plain one, which is
        // then not written.
        protectedToken = store.Read(key);
        if (!protectedToken && !legacy.empty())
            store.Write(key, legacy);
    } catch (const base::Exception& e) {
        Log::Error(std::string("Settings: could not move the session token to protected storage: ") +
                   e.what());
        // Leaves the plain key and the changed flag as they were, so the next call can try the
        // move again.
        return legacy.empty() ? std::nullopt : std::optional<std::string>(legacy);
    }
    // Reached only when the protected store threw nothing, so deleting the plain copy can't lose
    // the last token.
    PlayerPrefs::DeleteKey(key);
    changed = true;
    // This was read before the write, so it is empty when the plain token has just been moved; the
    // plain text is then the token in force.
    if (protectedToken)
        return protectedToken;
    return legacy.empty() ? std::nullopt : std::optional<std::string>(legacy);
}

// Every plain session token of every environment goes to protected storage
// at load, and the plain copies leave the disk at once.
void MovePlainTokens() {
    // The leading dot makes the match end on a whole part of the key, so a longer name that merely
    // ends in the same letters is left alone.
    const std::string suffix = std::string(".") + Settings::SessionTokenKey;
    // The keys are collected before any is moved, because MovePlainToken deletes from the store
    // being listed.
    std::vector<std::string> keys;
    for (const auto& key : PlayerPrefs::GetKeys())
        if (key.size() > suffix.size() && key.rfind("Quillmar.", 0) == 0 &&
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            keys.push_back(key);
    // With nothing to move, the credential store isn't opened at all.
    if (keys.empty())
        return;
    const auto store = CredentialStorage::Current();
    bool changed = false;
    for (const auto& key : keys)
        MovePlainToken(*store, key, changed);
    // One save after the loop covers all the deletions. It is skipped if every move failed, since
    // the plain store is then unchanged.
    if (changed)
        PlayerPrefs::Save();
}

}  // namespace

// A plain copy can still be here, for instance when the move at load failed, and each read then
// tries the move again. Otherwise the token comes straight from protected storage.
std::optional<std::string> Settings::LoginSessionToken() {
    const std::string key = Local(SessionTokenKey);
    const auto store = CredentialStorage::Current();
    if (PlayerPrefs::HasKey(key)) {
        bool changed = false;
        auto token = MovePlainToken(*store, key, changed);
        if (changed)
            PlayerPrefs::Save();
        return token;
    }
    try {
        return store->Read(key);
    } catch (const base::Exception& e) {
        // A request without a token is answered as signed out, which the
        // user can mend by signing in; failing it would leave no way on.
        Log::Error(std::string("Settings: could not read the session token: ") + e.what());
        return std::nullopt;
    }
}

// Nullopt and empty text both delete the token. The protected store is changed first, so if it
// throws, the plain copy stays and no signal is sent.
void Settings::SetLoginSessionToken(const std::optional<std::string>& value) {
    const std::string key = Local(SessionTokenKey);
    const auto store = CredentialStorage::Current();
    if (!value || value->empty())
        store->Delete(key);
    else
        store->Write(key, *value);
    // A plain copy left behind after signing out would be moved back into protected storage by the
    // next LoginSessionToken, and the user would be signed in again.
    if (PlayerPrefs::HasKey(key)) {
        PlayerPrefs::DeleteKey(key);
        PlayerPrefs::Save();
    }
    SignalSynchronized(SessionTokenKey, value.value_or(std::string()));
}

std::optional<std::string> Settings::LoginUsername() {
    return GetText(Local("Login.Username"));
}
void Settings::SetLoginUsername(const std::optional<std::string>& value) {
    SetText(Local("Login.Username"), value);
}

// Checks only that both parts are present, not that the server accepts them. Without a user id the
// protected store isn't read.
bool Settings::HasValidLoginInfo() {
    const auto userId = LoginUserId();
    if (!userId || userId->empty())
        return false;
    const auto token = LoginSessionToken();
    return token && !token->empty();
}

bool Settings::FirstUserLogin() {
    // Local adds its own prefix, so the full key is "Quillmar.Production.Quillmar.FirstUserLogin".
    // The doubled prefix is part of the stored key, and dropping it would lose the saved value.
    return GetFlag(Local("Quillmar.FirstUserLogin"), false);
}
void Settings::SetFirstUserLogin(bool value) {
    SetFlag(Local("Quillmar.FirstUserLogin"), value);
}
bool Settings::FirstRunReported() {
    return GetFlag(Local("FirstRun"), false);
}
void Settings::SetFirstRunReported(bool value) {
    SetFlag(Local("FirstRun"), value);
}
bool Settings::RatedTheApp() {
    return GetFlag(Local("RatedTheApp"), false);
}
void Settings::SetRatedTheApp(bool value) {
    SetFlag(Local("RatedTheApp"), value);
}
bool Settings::CachingEnabled() {
    return GetFlag(Local("Quillmar.CachingEnabled"), true);
}
void Settings::SetCachingEnabled(bool value) {
    SetFlag(Local("Quillmar.CachingEnabled"), value);
}
bool Settings::ArtBuild() {
    return GetFlag(Local("Quillmar.ArtBuild"), false);
}
void Settings::SetArtBuild(bool value) {
    SetFlag(Local("Quillmar.ArtBuild"), value);
}
std::optional<std::string> Settings::LastRevealedCampaignId() {
    return GetText(Local("Quillmar.LastRevealedCampaignId"));
}
void Settings::SetLastRevealedCampaignId(const std::optional<std::string>& value) {
    SetText(Local("Quillmar.LastRevealedCampaignId"), value);
}

int Settings::LastStoreReviewPromptTimestamp() {
    return PlayerPrefs::GetInt(Local("LastStoreReviewPromptTimestamp"), 0);
}
void Settings::SetLastStoreReviewPromptTimestamp(int seconds) {
    PlayerPrefs::SetInt(Local("LastStoreReviewPromptTimestamp"), seconds);
}
// With nothing stored this is the epoch, a time long past, so callers need no separate case for
// "never".
TimePoint Settings::LastStoreReviewPromptTime() {
    return FromSeconds(LastStoreReviewPromptTimestamp());
}
void Settings::SetLastStoreReviewPromptTime(TimePoint time) {
    SetLastStoreReviewPromptTimestamp(ToSeconds(time));
}

int Settings::LastEmailVerificationSentTimestamp() {
    return PlayerPrefs::GetInt(Local("Quillmar.LastEmailVerificationSentTimestamp"), -1);
}
void Settings::SetLastEmailVerificationSentTimestamp(int seconds) {
    PlayerPrefs::SetInt(Local("Quillmar.LastEmailVerificationSentTimestamp"), seconds);
}
// Here "never" is told apart: the default of -1, like any negative number, reads as nullopt, while
// 0 is a real time, the epoch.
std::optional<TimePoint> Settings::LastEmailVerificationSentTime() {
    const int seconds = LastEmailVerificationSentTimestamp();
    if (seconds < 0)
        return std::nullopt;
    return FromSeconds(seconds);
}
void Settings::SetLastEmailVerificationSentTime(std::optional<TimePoint> time) {
    SetLastEmailVerificationSentTimestamp(time ? ToSeconds(*time) : -1);
}

TimePoint Settings::LastVisitedLuckyWheel() {
    return FromSeconds(PlayerPrefs::GetInt(Local("Quillmar.Shop.LastVisitedLuckyWheel"), 0));
}
void Settings::SetLastVisitedLuckyWheel(TimePoint time) {
    PlayerPrefs::SetInt(Local("Quillmar.Shop.LastVisitedLuckyWheel"), ToSeconds(time));
}
TimePoint Settings::LastVisitedDailyGifts() {
    return FromSeconds(PlayerPrefs::GetInt(Local("Quillmar.Shop.LastVisitedDailyGifts"), 0));
}
void Settings::SetLastVisitedDailyGifts(TimePoint time) {
    PlayerPrefs::SetInt(Local("Quillmar.Shop.LastVisitedDailyGifts"), ToSeconds(time));
}

// Common path of the volume setters. The value is limited to 0 to 1 before the comparison, so
// setting 1.7 while the volume is 1.0 changes nothing and sends no signal.
void Settings::SetVolume(float& cache, const char* key, float value, int signal) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == cache)
        return;
    // Field and store are set before the signal goes out, so a listener that asks for the volume
    // already gets the new one.
    cache = value;
    PlayerPrefs::SetFloat(key, value);
    switch (signal) {
        case kMusicSignal:
            Signal<>::Dispatch(MusicVolumeChanged{value});
            break;
        case kSoundSignal:
            Signal<>::Dispatch(SoundVolumeChanged{value});
            break;
        case kVideoSignal:
            Signal<>::Dispatch(VideoVolumeChanged{value});
            break;
        default:
            break;
    }
}

void Settings::SetMusicVolume(float value) {
    SetVolume(_musicVolume, kMusicVolumeKey, value, kMusicSignal);
}
void Settings::SetSoundVolume(float value) {
    SetVolume(_soundVolume, kSoundVolumeKey, value, kSoundSignal);
}
void Settings::SetVideoVolume(float value) {
    SetVolume(_videoVolume, kVideoVolumeKey, value, kVideoSignal);
}
// The voice volumes are stored like the others, but no signal announces them.
void Settings::SetVoiceCallsVolume(float value) {
    SetVolume(_voiceCallsVolume, kVoiceCallsVolumeKey, value, kNoSignal);
}
void Settings::SetVoiceChannelsVolume(float value) {
    SetVolume(_voiceChannelsVolume, kVoiceChannelsVolumeKey, value, kNoSignal);
}

// True for zero and for the smallest positive float, which no ear could tell from silence.
bool Settings::AreSoundEffectsMuted() const {
    return _soundVolume <= std::numeric_limits<float>::denorm_min();
}

// Muting changes the flag and what listeners hear, not the stored volume, so unmuting can announce
// the old one: 0.4 comes back as 0.4. If that volume is 0, 1.0 is announced instead, as 0 would
// leave the videos silent.
void Settings::SetAreVideosMuted(bool value) {
    _videoMuted = value;
    if (value)
        Signal<>::Dispatch(VideoVolumeChanged{0.0f});
    else
        Signal<>::Dispatch(VideoVolumeChanged{_videoVolume == 0.0f ? 1.0f : _videoVolume});
}

// Setting the current value again neither writes nor signals, which spares listeners needless
// work.
void Settings::SetGraphicsQuality(ql::GraphicsQuality value) {
    if (value == _graphicsQuality)
        return;
    _graphicsQuality = value;
    PlayerPrefs::SetInt(kGraphicsQualityKey, static_cast<int>(value));
    Signal<>::Dispatch(PerformanceSettingChanged{});
}

// Derived from the graphics quality: both Default and Performance count as saving, only Quality
// doesn't. While the module has no instance the answer is true.
bool Settings::BatterySaver() {
    const auto instance = Instance();
    return !instance || instance->GraphicsQuality() != ql::GraphicsQuality::Quality;
}

void Settings::SetBatterySaver(bool) {
    if (const auto instance = Instance())
        instance->SetGraphicsQuality(ql::GraphicsQuality::Default);
}

ql::RenderScale Settings::RenderScale() {
    return ParseName(kRenderScaleKey, kRenderScaleNames, ql::RenderScale::High);
}

// Unlike SetGraphicsQuality this has no cached value to compare with, so it signals even when the
// scale stays the same.
void Settings::SetRenderScale(ql::RenderScale value) {
    PlayerPrefs::SetString(kRenderScaleKey, kRenderScaleNames[static_cast<int>(value)]);
    Signal<>::Dispatch(PerformanceSettingChanged{});
}

ql::Appearance Settings::Appearance() {
    return ParseName(kAppearanceKey, kAppearanceNames, ql::Appearance::None);
}

// The number indexes the table of four names, so it must lie between 0 and 3.
void Settings::SetAppearance(ql::Appearance value) {
    PlayerPrefs::SetString(kAppearanceKey, kAppearanceNames[static_cast<int>(value)]);
}

bool Settings::HapticFeedback() {
    return GetFlag(kHapticFeedbackKey, true);
}
// Passes the choice on to Taptic at once; LoadAsync does the same with the stored value at the
// next start.
void Settings::SetHapticFeedback(bool value) {
    SetFlag(kHapticFeedbackKey, value);
    Taptic::SetTapticsOn(value);
}
bool Settings::DisableImageLoading() {
    return GetFlag(kDisableImageLoadingKey, false);
}
void Settings::SetDisableImageLoading(bool value) {
    SetFlag(kDisableImageLoadingKey, value);
    ImageExtensions::SetDisableImageLoading(value);
}
bool Settings::DisableClientValidation() {
    return false;
}
void Settings::SetDisableClientValidation(bool value) {
    SetFlag("Quillmar.Developer.NoClientValidation", value);
}

// Defines a getter and a setter for each flag. The key is used as it stands, without Local, so
// these flags are shared between environments. The default is never written, so changing it here
// also changes what users see who never set the flag.
#define QL_SETTINGS_FLAG(Name, Key, Default) \
    bool Settings::Name() {                  \
        return GetFlag(Key, Default);        \
    }                                        \
    void Settings::Set##Name(bool value) {   \
        SetFlag(Key, value);                 \
    }
QL_SETTINGS_FLAG(FirstLoginAfterMigration, "Quillmar.FirstLoginAfterMigration", false)
QL_SETTINGS_FLAG(ShownPushNotificationsPrompt, "Quillmar.ShownPushNotificationsPrompt", false)
QL_SETTINGS_FLAG(DismissedPushNotificationsHint, "Quillmar.DismissedPushNotificationsHint", false)
QL_SETTINGS_FLAG(ShownSafetyPopupInVw, "Quillmar.VwSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownSafetyPopupInFeed, "Quillmar.VwFeedSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownSafetyPopupInInbox, "Quillmar.InboxSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownSafetyPopupToVoiceHost, "Quillmar.VoiceHostSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownSafetyPopupToVoiceSpeaker, "Quillmar.VoiceSpeakerSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownSafetyPopupForVoiceCalls, "Quillmar.VoiceCallsSafetyPopupShown", false)
QL_SETTINGS_FLAG(ShownStreakIntroPopup, "Quillmar.StreakIntroPopupShown", false)
QL_SETTINGS_FLAG(ShownUpgradedClosetPopup, "Quillmar.ShownUpgradedClosetPopup", false)
QL_SETTINGS_FLAG(ShownContentLanguagePicker, "Quillmar.ShownContentLanguagePicker", false)
QL_SETTINGS_FLAG(RoomSubscriptionInfoShown, "Quillmar.RoomSubscriptionInfoShown", false)
QL_SETTINGS_FLAG(ShouldShowTravelIndicator, "Quillmar.ShouldShowTravelIndicator", false)
QL_SETTINGS_FLAG(WonGiftPopupShown, "Quillmar.GiftWonPopupShown", false)
QL_SETTINGS_FLAG(HomeSpawn, "Quillmar.HomeSpawn", true)
QL_SETTINGS_FLAG(SeenReferrals, "Quillmar.SeenReferrals", false)
QL_SETTINGS_FLAG(AllowRecordingGesture, "Quillmar.Developer.AllowRecordingGesture", false)
QL_SETTINGS_FLAG(EditorLandscapeUI, "Quillmar.Developer.EditorLandscapeUI", false)
QL_SETTINGS_FLAG(UsePassthroughVideoPreset, "Quillmar.UsePassthroughVideoPreset", false)
QL_SETTINGS_FLAG(HiddenSpectator, "Quillmar.Developer.HiddenSpectator", false)
QL_SETTINGS_FLAG(ShowDeletedPosts, "Quillmar.Developer.ShowDeletedPosts", true)
QL_SETTINGS_FLAG(ShownDonateHint, "Quillmar.Event.ShownDonateHint", false)
QL_SETTINGS_FLAG(ShownStyleHint, "Quillmar.Event.ShownStyleHint", false)
QL_SETTINGS_FLAG(ShownPrankHint, "Quillmar.Event.ShownPrankHint", false)
QL_SETTINGS_FLAG(ShowGrabMultiSpinConfirmation, "Quillmar.EnableGrabMultiSpinConfirmation", true)
QL_SETTINGS_FLAG(ForcePortraitUI, "Quillmar.Performance.ForcePortrait", false)
#undef QL_SETTINGS_FLAG

int Settings::AnimationScale() {
    return PlayerPrefs::GetInt("Quillmar.Developer.PrefsAnimationScale", 1);
}
void Settings::SetAnimationScale(int value) {
    PlayerPrefs::SetInt("Quillmar.Developer.PrefsAnimationScale", value);
}
int Settings::LastMigrationVersion() {
    return PlayerPrefs::GetInt("Quillmar.LastMigrationVersion", 0);
}
void Settings::SetLastMigrationVersion(int value) {
    PlayerPrefs::SetInt("Quillmar.LastMigrationVersion", value);
}
int Settings::DontAskToWearPurchasedItemDate() {
    return PlayerPrefs::GetInt("Quillmar.DontAskToWearPurchasedItemDay", 0);
}
void Settings::SetDontAskToWearPurchasedItemDate(int value) {
    PlayerPrefs::SetInt("Quillmar.DontAskToWearPurchasedItemDay", value);
}
void Settings::DontAskToWearPurchasedItemAgainToday() {
    SetDontAskToWearPurchasedItemDate(TodayNumber());
}
// Compares for equality only, so the question returns as soon as the local date changes. The
// default of 0 is no date, so a new user is asked.
bool Settings::ShouldAskToWearPurchasedItemToday() {
    return DontAskToWearPurchasedItemDate() != TodayNumber();
}

// The text counterpart of the flags above, again with keys shared between environments. Setting
// nullopt stores empty text, so the getter then returns an empty string.
#define QL_SETTINGS_STRING(Name, Key)                                   \
    std::optional<std::string> Settings::Name() {                       \
        return GetText(Key);                                            \
    }                                                                   \
    void Settings::Set##Name(const std::optional<std::string>& value) { \
        SetText(Key, value);                                            \
    }
QL_SETTINGS_STRING(EmojiUsage, "Quillmar.Emoji.Usage")
QL_SETTINGS_STRING(LastWhatsNewPostId, "Quillmar.LastWhatsNewPostId")
QL_SETTINGS_STRING(DeviceId, "Quillmar.DeviceId")
QL_SETTINGS_STRING(VendorId, VendorIdKey)
QL_SETTINGS_STRING(VendorIdOverride, "Quillmar.VendorIdOverride")
QL_SETTINGS_STRING(IDFA, "Quillmar.IDFA")
QL_SETTINGS_STRING(IDFV, "Quillmar.IDFV")
QL_SETTINGS_STRING(ASID, "Quillmar.ASID")
QL_SETTINGS_STRING(AID, "Quillmar.AID")
QL_SETTINGS_STRING(GAID, "Quillmar.GAID")
#undef QL_SETTINGS_STRING

std::optional<std::string> Settings::Language() {
    return GetText(LanguageKey);
}
void Settings::SetLanguage(std::optional<std::string> code) {
    SetText(LanguageKey, code);
}
std::optional<std::string> Settings::InputLanguage() {
    return GetText(InputLanguageKey);
}
void Settings::SetInputLanguage(std::string language) {
    SetText(InputLanguageKey, language);
}

// Splits at commas: in "en,de" the comma at 2 gives "en", and the search from 3 finds no other, so
// the rest, "de", is the last code. Empty text gives an empty list and not one empty code, while
// "en,,de" does give an empty code in the middle.
std::vector<std::string> Settings::ContentLanguages() {
    const std::string stored = PlayerPrefs::GetString("Quillmar.ContentLanguages");
    std::vector<std::string> codes;
    if (stored.empty())
        return codes;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = stored.find(',', start);
        codes.push_back(stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return codes;
}

// The codes are joined without escaping, so none may contain a comma. An empty list is stored as
// empty text, which ContentLanguages reads back as an empty list.
void Settings::SetContentLanguages(const std::vector<std::string>& codes) {
    std::string joined;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i)
            joined += ',';
        joined += codes[i];
    }
    PlayerPrefs::SetString("Quillmar.ContentLanguages", joined);
}

// Text that can't be parsed reads as the epoch, so a damaged value looks like a tab opened long
// ago.
TimePoint Settings::LastActivityTabOpen() {
    return ParseRoundTripTime(PlayerPrefs::GetString(kLastActivityTabOpenKey)).value_or(TimePoint{});
}

void Settings::SetLastActivityTabOpen(TimePoint time) {
    PlayerPrefs::SetString(kLastActivityTabOpenKey, FormatRoundTripTime(time));
}

// Names one offer by its place: collection "spring", section 2, offer 0 gives "item_spring_2_0".
// If offers change places, the key means another offer.
std::string Settings::GetLimitedItemKey(const std::string& collectionId, int sectionIndex, int offerIndex) {
    return "item_" + collectionId + "_" + std::to_string(sectionIndex) + "_" + std::to_string(offerIndex);
}

std::optional<std::string> Settings::LimitedItemPurchasesJson() {
    return GetJsonText(LimitedItemPurchasesKey);
}

// Removes the key for nullopt, where SetJsonText stores empty text. GetJsonText reads both as
// nullopt, so readers see no difference.
void Settings::SetLimitedItemPurchasesJson(const std::optional<std::string>& json) {
    if (!json)
        PlayerPrefs::DeleteKey(LimitedItemPurchasesKey);
    else
        PlayerPrefs::SetString(LimitedItemPurchasesKey, *json);
}

// Treats empty text as absent, unlike GetText, because empty text is no valid JSON.
std::optional<std::string> Settings::GetJsonText(const std::string& key) {
    std::string stored = PlayerPrefs::GetString(key);
    if (stored.empty())
        return std::nullopt;
    return stored;
}

void Settings::SetJsonText(const std::string& key, const std::optional<std::string>& json) {
    PlayerPrefs::SetString(key, json.value_or(std::string()));
}

// Forgets what belongs to the user and keeps what belongs to the device, such as volumes, language
// and device ids. The login is cleared only for the current environment, whose name is in its
// keys. The safety popup flags go back to false so that the next user sees those popups too.
void Settings::ClearUserData() {
    SetLoginUsername(std::string());
    SetLoginSessionToken(std::string());
    SetLoginUserId(std::string());
    SetLimitedItemPurchasesJson(std::nullopt);
    SetShownSafetyPopupInVw(false);
    SetShownSafetyPopupInFeed(false);
    SetShownSafetyPopupInInbox(false);
    SetShownSafetyPopupToVoiceHost(false);
    SetShownSafetyPopupToVoiceSpeaker(false);
    SetShownSafetyPopupForVoiceCalls(false);
    SetRoomSubscriptionInfoShown(false);
    SetLastRevealedCampaignId(std::nullopt);
    SetJsonText(ReconnectInfoKey, std::nullopt);
    SetNewUserJourneyState(std::nullopt);
}

// Fills the cached fields first, because the steps below compare with them or replace them.
base::Task<> Settings::LoadAsync(std::shared_ptr<AsyncContext>) {
    _graphicsQuality = static_cast<ql::GraphicsQuality>(PlayerPrefs::GetInt(kGraphicsQualityKey, 1));
    _musicVolume = PlayerPrefs::GetFloat(kMusicVolumeKey, DefaultVolume);
    // Taken from the stored volume at load, so it tells how the run began; SetMusicVolume leaves
    // it alone.
    _musicMutedOnStartup = _musicVolume == 0.0f;
    _soundVolume = PlayerPrefs::GetFloat(kSoundVolumeKey, DefaultVolume);
    _videoVolume = PlayerPrefs::GetFloat(kVideoVolumeKey, DefaultVolume);
    _videoMuted = _videoVolume == 0.0f;
    _voiceCallsVolume = PlayerPrefs::GetFloat(kVoiceCallsVolumeKey, DefaultVolume);
    _voiceChannelsVolume = PlayerPrefs::GetFloat(kVoiceChannelsVolumeKey, DefaultVolume);

    // Carries the former battery saver switch over into the graphics quality: 1 becomes Default
    // and any other number Quality, which BatterySaver reads back as true and false.
    if (PlayerPrefs::HasKey(BatterySaverKey)) {
        SetGraphicsQuality(PlayerPrefs::GetInt(BatterySaverKey, 1) == 1 ? ql::GraphicsQuality::Default
                                                                        : ql::GraphicsQuality::Quality);
        // If the key stayed, every load would overwrite the quality that the user has chosen
        // since.
        PlayerPrefs::DeleteKey(BatterySaverKey);
    }

    MovePlainTokens();

    // Taptic and ImageExtensions keep their own switches, so the stored choices have to be handed
    // to them at each load.
    Taptic::SetTapticsOn(HapticFeedback());
    ImageExtensions::SetDisableImageLoading(DisableImageLoading());
    // Guards against a second registration when the module is loaded again without an Unload
    // between.
    if (!_listening) {
        Signal<SessionMetadata>::AddListener({this, &Settings::OnSessionMetadata});
        _listening = true;
    }
    co_return;
}

void Settings::Unload() {
    if (_listening) {
        Signal<SessionMetadata>::RemoveListener({this, &Settings::OnSessionMetadata});
        _listening = false;
    }
    // Flushes the settings that the setters changed without saving them themselves.
    PlayerPrefs::Save();
}

void Settings::UpdateSelectedContentLanguages(std::vector<ContentLanguage> languages) {
    // The codes are copied out before the list is moved into the field, since it can't be relied
    // on afterwards.
    std::vector<std::string> codes;
    codes.reserve(languages.size());
    for (const auto& language : languages)
        codes.push_back(language.Code());
    _selectedContentLanguages = std::move(languages);
    SetContentLanguages(codes);
}

// The user's saved codes win and are not checked against the available languages; empty codes are
// skipped. The result is never empty, as the last step falls back to English.
std::vector<ContentLanguage> Settings::StoredContentLanguageSelection() const {
    std::vector<ContentLanguage> stored;
    for (const auto& code : ContentLanguages())
        if (!code.empty())
            stored.emplace_back(code);
    if (!stored.empty())
        return stored;
    // With nothing saved, the input language is tried, then the two-letter language of the current
    // culture. The code counts only if the server offers it: "de" gives German when it is in the
    // available list, and English otherwise.
    std::string code = InputLanguage().value_or(std::string());
    if (code.empty())
        code = LocalizationManager::GetCurrentCultureInfo()->TwoLetterISOLanguageName();
    for (const auto& language : _availableContentLanguages)
        if (language.Code() == code)
            return {language};
    return {ContentLanguage("en")};
}

// Metadata without a user changes nothing, so the values of the last message stay in force.
void Settings::OnSessionMetadata(const SessionMetadata& metadata) {
    const auto* user = metadata.User;
    if (!user)
        return;
    _showEnablePinWarning = user->show_enable_pin_warning();
    _pinEnabled = user->pin_enabled();
    std::vector<ContentLanguage> available;
    // FlatBuffers gives null for an absent list, which leaves no available languages. The strings
    // are copied out with str(), so the list doesn't depend on the message's buffer.
    if (const auto* codes = user->available_content_languages()) {
        available.reserve(codes->size());
        for (const auto* code : *codes)
            available.emplace_back(code ? code->str() : std::string());
    }
    // Lower-case codes sort alike in every culture's order.
    std::stable_sort(available.begin(), available.end(),
                     [](const ContentLanguage& a, const ContentLanguage& b) { return a.Code() < b.Code(); });
    // Must be set before the next line, because StoredContentLanguageSelection searches this list
    // for the fallback language.
    _availableContentLanguages = std::move(available);
    _selectedContentLanguages = StoredContentLanguageSelection();
}

}  // namespace ql
