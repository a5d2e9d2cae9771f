/*
 * Exercises the settings against a running engine, its preference store and a credential store
 * kept in files, all inside one temporary folder per test. Static settings go straight to the
 * preferences, while volumes and graphics quality are held by a loaded Settings instance that
 * fills its cache when it is bound. Session tokens go to the credential store. The tests look at a
 * change from three sides: the getter, the raw key in the store, and the signals a Recorder
 * collects. Stored values meant for the cache must therefore be in place before LoadSettings, and
 * a Recorder must exist before the change it is to see.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Settings.h"
#include "app/SettingsJson.h"
#include "app/imaging/ImageExtensions.h"
#include "app/signals/MusicVolumeChanged.h"
#include "app/signals/PerformanceSettingChanged.h"
#include "app/signals/SynchronizedSettingValueChanged.h"
#include "app/signals/VideoVolumeChanged.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ScriptableObject.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "platform/Taptic.h"
#include "tests/support/TempDirectory.h"

namespace ql {

// A record owned by a layer above the settings, kept through SettingsJson.
struct RejoinRecord {
    std::string ThumbnailUrl;
    std::string RoomName;
};
// The macro has to stand in the same namespace as the record, so that the JSON library finds the
// generated functions. The generated reader requires both keys, and a text that lacks one does not
// read as a record.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RejoinRecord, ThumbnailUrl, RoomName)

namespace {

using engine::PlayerPrefs;
using std::chrono::seconds;
using TimePoint = Settings::TimePoint;

// Reads what is on disk at this moment, as opposed to the values the store holds in memory. A file
// that cannot be opened gives an empty text.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An engine over a persistent folder that outlives it, the file credential
// store in the same temporary folder, and the settings module bound.
class SettingsTest : public ::testing::Test {
protected:
    // The credential store becomes the current one before the engine starts, so it is in place for
    // every settings call a test makes.
    void SetUp() override {
        _credentials = std::make_shared<FileCredentialStore>(dir.Path() / "keys" / "credentials.json");
        CredentialStorage::SetCurrent(_credentials);
        StartEngine();
    }

    // The current credential store is process-wide, so it is cleared here; otherwise the next test
    // would begin with a store pointing into this test's folder.
    void TearDown() override {
        StopEngine();
        CredentialStorage::SetCurrent(nullptr);
    }

    // The folder stays the same between calls, so StopEngine followed by StartEngine acts as a
    // restart that has to read its preferences from disk.
    void StartEngine() {
        engine::Engine::Options options;
        options.persistentDataPath = dir.Path() / "persistent";
        _engine = std::make_unique<engine::Engine>(options);
    }

    // The settings are unbound while the engine still exists, because unloading saves them through
    // it.
    void StopEngine() {
        UnloadSettings();
        _engine.reset();
    }

    // The returned reference is valid until UnloadSettings drops the instance. Binding is expected
    // to finish at once, as nothing here waits for the task. The check is not a fatal one, because
    // those need a function that returns void.
    Settings& LoadSettings() {
        _settings = engine::ScriptableObject::CreateInstance<Settings>();
        EXPECT_TRUE(_settings->BindAsync(nullptr).IsCompletedSuccessfully());
        return *_settings;
    }

    // The null check lets TearDown come through here for tests that never loaded the settings or
    // have already unloaded them.
    void UnloadSettings() {
        if (_settings)
            _settings->Unbind();
        _settings.reset();
    }

    std::filesystem::path PrefsFile() const { return dir.Path() / "persistent" / "PlayerPrefs.json"; }
    std::filesystem::path CredentialFile() const { return _credentials->Path(); }

    // Declared first and so destroyed last: the stores and the engine that use the folder are gone
    // before it is.
    test::TempDirectory dir;
    std::shared_ptr<FileCredentialStore> _credentials;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<Settings> _settings;
};

// Collects the signals of one type for as long as it lives. The registration ends in the
// destructor body, before the members are destroyed, so no signal reaches a vector that is gone.
// What was sent before its creation is not counted, which is why the tests place it right before
// the change of interest.
template <class T>
struct Recorder {
    Recorder() { Signal<>::AddListener(listener); }
    ~Recorder() { Signal<>::RemoveListener(listener); }
    std::vector<T> seen;
    // The callback captures this, so a Recorder has to stay where it was created; a copy would
    // still write into the first one's vector.
    SignalDelegate<T> listener{[this](const T& s) { seen.push_back(s); }};
};

// An environment key is "Quillmar.", the environment name, a dot and the setting's own name. A
// setting whose own name already starts with "Quillmar." thus carries the prefix twice, and
// "tidying" it would cut the setting off from values already stored.
TEST_F(SettingsTest, KeysAreScopedByTheStoredEnvironmentNameWithTheDoubledPrefixKept) {
    EXPECT_EQ(Settings::GetEnvironmentLocalSetting("Login.UserId"), "Quillmar.Production.Login.UserId");
    Settings::SetCachingEnabled(false);
    EXPECT_TRUE(PlayerPrefs::HasKey("Quillmar.Production.Quillmar.CachingEnabled"));
    // The fallback of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(PlayerPrefs::GetInt("Quillmar.Production.Quillmar.CachingEnabled", 7), 0);

    EXPECT_EQ(Settings::GetUserIdKey(), "Login.UserId");
    EXPECT_EQ(Settings::GetSessionTokenKey(), "Login.SessionToken");
    EXPECT_EQ(Settings::GetRemoteEnvironmentKey(), "Quillmar.RemoteEnvironment");

    // Written straight to the store, past the setter: the environment name is looked up again for
    // the next key and not remembered from the calls above.
    PlayerPrefs::SetString("Quillmar.RemoteEnvironment", "Staging");
    EXPECT_EQ(Settings::GetEnvironmentLocalSetting("FirstRun"), "Quillmar.Staging.FirstRun");
}

// A switch neither moves nor clears the login values. They stay under the old environment's keys,
// so Staging starts out signed out and the production login is back after returning.
TEST_F(SettingsTest, SwitchingEnvironmentSwitchesTheWholeLoginState) {
    Settings::SetLoginUserId("prod-user");
    Settings::SetLoginSessionToken("prod-token");
    Settings::SetFirstUserLogin(true);

    // Created after the production login was written, so the one signal expected below is that of
    // the switch.
    Recorder<SynchronizedSettingValueChanged> synced;
    Settings::SetRemoteEnvironment("Staging");
    ASSERT_EQ(synced.seen.size(), 1u);
    EXPECT_EQ(synced.seen[0].Key, "Quillmar.RemoteEnvironment");
    EXPECT_EQ(synced.seen[0].Value, "Staging");
    EXPECT_EQ(synced.seen[0].ToString(), "Quillmar.RemoteEnvironment=Staging");
    EXPECT_FALSE(Settings::LoginUserId().has_value());
    EXPECT_FALSE(Settings::LoginSessionToken().has_value());
    EXPECT_FALSE(Settings::HasValidLoginInfo());
    EXPECT_FALSE(Settings::FirstUserLogin());
    // Staging has no stored value for this setting, so the getter falls back to its default.
    EXPECT_TRUE(Settings::CachingEnabled());
    Settings::SetLoginUserId("staging-user");
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.Staging.Login.UserId"), "staging-user");

    Settings::SetRemoteEnvironment("Production");
    EXPECT_EQ(Settings::LoginUserId(), "prod-user");
    EXPECT_EQ(Settings::LoginSessionToken(), "prod-token");
    EXPECT_TRUE(Settings::HasValidLoginInfo());
    EXPECT_TRUE(Settings::FirstUserLogin());
}

// Each row is run through the same steps: default, true, false, and a number that is neither. The
// keys are spelled out in full, which pins the stored names along with the behaviour.
TEST_F(SettingsTest, FlagsAreOneOrZeroAndOnlyOneReadsTrue) {
    struct Case {
        const char* key;
        // The accessors are static, so plain function pointers are enough and no Settings instance
        // is loaded.
        bool (*read)();
        void (*write)(bool);
        bool defaultValue;
    };
    const Case cases[] = {
        {"Quillmar.Audio.HapticFeedback", &Settings::HapticFeedback, &Settings::SetHapticFeedback, true},
        {"Quillmar.HomeSpawn", &Settings::HomeSpawn, &Settings::SetHomeSpawn, true},
        {"Quillmar.Developer.ShowDeletedPosts", &Settings::ShowDeletedPosts, &Settings::SetShowDeletedPosts,
         true},
        {"Quillmar.EnableGrabMultiSpinConfirmation", &Settings::ShowGrabMultiSpinConfirmation,
         &Settings::SetShowGrabMultiSpinConfirmation, true},
        {"Quillmar.VwSafetyPopupShown", &Settings::ShownSafetyPopupInVw, &Settings::SetShownSafetyPopupInVw,
         false},
        {"Quillmar.GiftWonPopupShown", &Settings::WonGiftPopupShown, &Settings::SetWonGiftPopupShown, false},
        {"Quillmar.Performance.ForcePortrait", &Settings::ForcePortraitUI, &Settings::SetForcePortraitUI,
         false},
        {"Quillmar.Event.ShownPrankHint", &Settings::ShownPrankHint, &Settings::SetShownPrankHint, false},
        {"Quillmar.Production.FirstRun", &Settings::FirstRunReported, &Settings::SetFirstRunReported, false},
        {"Quillmar.Production.Quillmar.CachingEnabled", &Settings::CachingEnabled,
         &Settings::SetCachingEnabled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The default can be seen only before the first write, while the key is still missing.
        EXPECT_EQ(c.read(), c.defaultValue);
        c.write(true);
        // The fallback of -1 matches neither flag value, so 1 here and 0 below must really be
        // stored.
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 1);
        EXPECT_TRUE(c.read());
        c.write(false);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), 0);
        EXPECT_FALSE(c.read());
        // The default covers a missing key and not an odd value: a stored 2 reads as false even
        // for the flags that default to true.
        PlayerPrefs::SetInt(c.key, 2);
        EXPECT_FALSE(c.read());
    }
}

TEST_F(SettingsTest, ClientValidationSwitchIsStoredButNeverReadAsOn) {
    Settings::SetDisableClientValidation(true);
    // Looks in the store directly, because the getter cannot show whether the write took place.
    EXPECT_EQ(PlayerPrefs::GetInt("Quillmar.Developer.NoClientValidation"), 1);
    EXPECT_FALSE(Settings::DisableClientValidation());
}

// A new volume is limited to the range 0 to 1 first and then compared with the cached one. Only a
// difference is stored and signalled, so 1.5 over a cached 1.0 does nothing.
TEST_F(SettingsTest, VolumesClampSignalOnChangeAndStartAtTheirDefaults) {
    Settings& settings = LoadSettings();
    EXPECT_EQ(settings.MusicVolume(), 1.0f);
    EXPECT_EQ(settings.VoiceChannelsVolume(), 1.0f);
    Recorder<MusicVolumeChanged> music;

    settings.SetMusicVolume(1.5f);  // already 1.0
    EXPECT_TRUE(music.seen.empty());
    // The missing key shows that an unchanged volume is dropped before it reaches the store, and
    // not just before the signal.
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Audio.MusicVolume"));

    // From 0.25 the same 1.5 is now a change and becomes 1.0, and -3.0 becomes 0.0. The three
    // signals carry the limited values and not the ones passed in.
    settings.SetMusicVolume(0.25f);
    settings.SetMusicVolume(1.5f);
    settings.SetMusicVolume(-3.0f);
    ASSERT_EQ(music.seen.size(), 3u);
    EXPECT_EQ(music.seen[0].Volume, 0.25f);
    EXPECT_EQ(music.seen[1].Volume, 1.0f);
    EXPECT_EQ(music.seen[2].Volume, 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Quillmar.Audio.MusicVolume", 9.0f), 0.0f);

    settings.SetVoiceCallsVolume(7.0f);  // cached value 1.0: nothing to do
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Audio.VoiceCallsVolume"));
    settings.SetVoiceCallsVolume(0.5f);
    EXPECT_EQ(PlayerPrefs::GetFloat("Quillmar.Audio.VoiceCallsVolume"), 0.5f);

    // Muting of sound effects follows from the volume: it is off at 1.0 and on once the volume is
    // 0.
    EXPECT_FALSE(settings.AreSoundEffectsMuted());
    settings.SetSoundVolume(0.0f);
    EXPECT_TRUE(settings.AreSoundEffectsMuted());
}

TEST_F(SettingsTest, StoredVolumesLoadIntoTheCacheWithTheirMuteMarks) {
    // Stored before the load, because the cache and the mute marks are filled while the settings
    // are bound.
    PlayerPrefs::SetFloat("Quillmar.Audio.MusicVolume", 0.0f);
    PlayerPrefs::SetFloat("Quillmar.Audio.VideoVolume", 0.0f);
    PlayerPrefs::SetFloat("Quillmar.Audio.SoundVolume", 0.4f);
    Settings& settings = LoadSettings();
    EXPECT_TRUE(settings.IsMusicMutedOnStartup());
    EXPECT_TRUE(settings.AreVideosMuted());
    EXPECT_EQ(settings.SoundVolume(), 0.4f);

    Recorder<VideoVolumeChanged> video;
    // Muting reaches the listeners as a volume of 0, so the same signal serves for muting and for
    // a change of volume.
    settings.SetAreVideosMuted(false);
    settings.SetAreVideosMuted(true);
    ASSERT_EQ(video.seen.size(), 2u);
    EXPECT_EQ(video.seen[0].Volume, 1.0f);  // stored volume 0 unmutes at full volume
    EXPECT_EQ(video.seen[1].Volume, 0.0f);
}

// The old switch is turned into a graphics quality when the settings load, the result is written
// under the quality's key and the old key is deleted. A second load then finds nothing left to
// convert.
TEST_F(SettingsTest, LegacyBatterySaverMigratesAndIsRemoved) {
    struct Case {
        int stored;
        GraphicsQuality expected;
    };
    for (const Case c : {Case{0, GraphicsQuality::Quality}, Case{1, GraphicsQuality::Default}}) {
        SCOPED_TRACE(c.stored);
        // The previous round has left its converted quality in the store, so each round starts
        // from an empty one.
        PlayerPrefs::DeleteAll();
        // A quality is stored beside the old switch, so the switch has to be what decides the
        // result.
        PlayerPrefs::SetInt("Quillmar.Performance.GraphicsQuality", 2);
        PlayerPrefs::SetInt("Quillmar.Performance.BatterySaver", c.stored);
        Settings& settings = LoadSettings();
        EXPECT_EQ(settings.GraphicsQuality(), c.expected);
        EXPECT_EQ(PlayerPrefs::GetInt("Quillmar.Performance.GraphicsQuality"), static_cast<int>(c.expected));
        EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Performance.BatterySaver"));
        // The battery saver is now derived from the quality: off for Quality, on for the other
        // result tested here.
        EXPECT_EQ(Settings::BatterySaver(), c.expected != GraphicsQuality::Quality);
        // The next round needs a fresh instance, since the conversion belongs to loading.
        UnloadSettings();
    }
    EXPECT_TRUE(Settings::BatterySaver());  // no instance
}

TEST_F(SettingsTest, GraphicsQualitySignalsOnlyOnChangeAndBatterySaverSetsDefault) {
    // A stored 0 loads as Quality, which makes the first setter call below a call without a
    // change.
    PlayerPrefs::SetInt("Quillmar.Performance.GraphicsQuality", 0);
    Settings& settings = LoadSettings();
    Recorder<PerformanceSettingChanged> changes;
    settings.SetGraphicsQuality(GraphicsQuality::Quality);
    EXPECT_TRUE(changes.seen.empty());
    EXPECT_FALSE(Settings::BatterySaver());
    Settings::SetBatterySaver(false);  // the value is ignored
    EXPECT_EQ(settings.GraphicsQuality(), GraphicsQuality::Default);
    // Quality and render scale share one signal type, so the counts add up: one for the change to
    // Default here, and two for the render scale calls make three.
    EXPECT_EQ(changes.seen.size(), 1u);
    Settings::SetRenderScale(RenderScale::Low);
    Settings::SetRenderScale(RenderScale::Low);  // always signals
    EXPECT_EQ(changes.seen.size(), 3u);
}

// Storing the name keeps a saved choice independent of the enum's order, but a renamed value would
// no longer be found. The match is exact: neither "medium" nor the number "1" is taken for Medium,
// and both read as High.
TEST_F(SettingsTest, EnumsAreStoredByNameAndUnknownNamesReadAsTheDefault) {
    EXPECT_EQ(Settings::RenderScale(), RenderScale::High);
    Settings::SetRenderScale(RenderScale::Medium);
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.Performance.RenderScale"), "Medium");
    EXPECT_EQ(Settings::RenderScale(), RenderScale::Medium);
    for (const char* stored : {"Ultra", "medium", "1", ""}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::SetString("Quillmar.Performance.RenderScale", stored);
        EXPECT_EQ(Settings::RenderScale(), RenderScale::High);
    }
    Settings::SetAppearance(Appearance::Dark);
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.Appearance"), "Dark");
    EXPECT_EQ(Settings::Appearance(), Appearance::Dark);
    // Each enum has its own fallback: None for the appearance, where the render scale falls back
    // to High.
    PlayerPrefs::SetString("Quillmar.Appearance", "Sepia");
    EXPECT_EQ(Settings::Appearance(), Appearance::None);
}

// Haptics and image loading are governed by switches outside the settings, and these have to
// follow both the stored value at load and each later setter call.
TEST_F(SettingsTest, SwitchesFollowTheSettingsAtLoadAndOnChange) {
    PlayerPrefs::SetInt("Quillmar.Audio.HapticFeedback", 0);
    PlayerPrefs::SetInt("Quillmar.Developer.DisableImageLoading", 1);
    // Both switches start opposite to the stored values, so the checks pass only if loading
    // changes them.
    Taptic::SetTapticsOn(true);
    ImageExtensions::SetDisableImageLoading(false);
    LoadSettings();
    EXPECT_FALSE(Taptic::TapticsOn());
    EXPECT_TRUE(ImageExtensions::DisableImageLoading());
    Settings::SetHapticFeedback(true);
    Settings::SetDisableImageLoading(false);
    EXPECT_TRUE(Taptic::TapticsOn());
    EXPECT_FALSE(ImageExtensions::DisableImageLoading());
}

// The token is kept in the credential store under the same environment key that the preferences
// would use. The test looks for it in the preferences in memory, in their file and in the text
// form of the signal.
TEST_F(SettingsTest, SessionTokenLivesOnlyInProtectedStorage) {
    Recorder<SynchronizedSettingValueChanged> synced;
    Settings::SetLoginSessionToken("s3cr3t-token");
    EXPECT_EQ(Settings::LoginSessionToken(), "s3cr3t-token");
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Production.Login.SessionToken"));
    EXPECT_EQ(_credentials->Read("Quillmar.Production.Login.SessionToken"), "s3cr3t-token");

    // Forces a write, so that the file shows what the preferences would leave on disk.
    PlayerPrefs::Save();
    EXPECT_EQ(FileText(PrefsFile()).find("s3cr3t-token"), std::string::npos);

    ASSERT_EQ(synced.seen.size(), 1u);
    EXPECT_EQ(synced.seen[0].Key, "Login.SessionToken");
    // Listeners get the real token in the signal's value, while the signal's text form leaves it
    // out; for the environment name the text form does show the value.
    EXPECT_EQ(synced.seen[0].Value, "s3cr3t-token");
    EXPECT_EQ(synced.seen[0].ToString().find("s3cr3t-token"), std::string::npos);

    // Setting no token removes the entry from the credential store.
    Settings::SetLoginSessionToken(std::nullopt);
    EXPECT_FALSE(Settings::LoginSessionToken().has_value());
    EXPECT_FALSE(_credentials->Read("Quillmar.Production.Login.SessionToken").has_value());
}

TEST_F(SettingsTest, TokenLeftInThePlainStoreMovesOnFirstRead) {
    PlayerPrefs::SetString("Quillmar.Production.Login.SessionToken", "old-token");
    PlayerPrefs::Save();
    // The token must be seen in the file first, or its absence later would prove nothing.
    ASSERT_NE(FileText(PrefsFile()).find("old-token"), std::string::npos);

    // This read has side effects: it copies the token to the credential store, deletes the plain
    // key and saves the preferences. That is why the file is checked below without another Save.
    EXPECT_EQ(Settings::LoginSessionToken(), "old-token");
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Production.Login.SessionToken"));
    EXPECT_EQ(_credentials->Read("Quillmar.Production.Login.SessionToken"), "old-token");
    EXPECT_EQ(FileText(PrefsFile()).find("old-token"), std::string::npos);
    // The plain entry is gone by now, so the second read has to be answered by the credential
    // store.
    EXPECT_EQ(Settings::LoginSessionToken(), "old-token");
}

// Loading moves the tokens of environments other than the current one as well. Without that, a
// Staging token would stay in the file until someone switched to Staging and read it.
TEST_F(SettingsTest, PlainTokensOfEveryEnvironmentLeaveTheDiskWhenTheSettingsLoad) {
    PlayerPrefs::SetString("Quillmar.Production.Login.SessionToken", "prod-token");
    PlayerPrefs::SetString("Quillmar.Staging.Login.SessionToken", "staging-token");
    PlayerPrefs::SetString("Quillmar.Dev.Login.SessionToken", "");
    // Ends like a token key but has another prefix, so it must be left alone.
    PlayerPrefs::SetString("Other.Login.SessionToken", "not-ours");
    // Dev has an entry in both stores. The plain one is removed, and the protected one must not be
    // overwritten by it.
    _credentials->Write("Quillmar.Dev.Login.SessionToken", "dev-protected");
    PlayerPrefs::Save();
    // After the restart the preferences come from the file, as they would at a real start.
    StopEngine();
    StartEngine();

    LoadSettings();
    // Gone from the file at once, not only at the next save.
    const std::string onDisk = FileText(PrefsFile());
    EXPECT_EQ(onDisk.find("prod-token"), std::string::npos);
    EXPECT_EQ(onDisk.find("staging-token"), std::string::npos);
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Dev.Login.SessionToken"));
    EXPECT_EQ(_credentials->Read("Quillmar.Production.Login.SessionToken"), "prod-token");
    EXPECT_EQ(_credentials->Read("Quillmar.Staging.Login.SessionToken"), "staging-token");
    EXPECT_EQ(_credentials->Read("Quillmar.Dev.Login.SessionToken"), "dev-protected");
    EXPECT_EQ(PlayerPrefs::GetString("Other.Login.SessionToken"), "not-ours");
    EXPECT_EQ(Settings::LoginSessionToken(), "prod-token");
}

TEST_F(SettingsTest, AProtectedStoreThatCannotBeReadLeavesTheUserSignedOutWithoutFailing) {
    // A folder where the credential file should be: no user can read it.
    std::filesystem::create_directories(CredentialFile());
    // Starts listening before the read, so the single error expected below is the one that the
    // failed read logs.
    engine::LogRecorder log;
    // Begins with a value, so that having none afterwards must come from the getter.
    std::optional<std::string> token = "unset";
    EXPECT_NO_THROW(token = Settings::LoginSessionToken());
    EXPECT_FALSE(token.has_value());
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);
    // A user id alone does not make a valid login; without a readable token the user counts as
    // signed out.
    Settings::SetLoginUserId("user-1");
    EXPECT_FALSE(Settings::HasValidLoginInfo());
}

TEST_F(SettingsTest, ClearingTheTokenAlsoRemovesAPlainLeftover) {
    // Both stores hold a token. If only the protected one were cleared, the next read would find
    // the plain one, move it over and bring the old login back.
    _credentials->Write("Quillmar.Production.Login.SessionToken", "new");
    PlayerPrefs::SetString("Quillmar.Production.Login.SessionToken", "old");
    Settings::SetLoginSessionToken("");
    EXPECT_FALSE(PlayerPrefs::HasKey("Quillmar.Production.Login.SessionToken"));
    EXPECT_FALSE(Settings::LoginSessionToken().has_value());
}

// Fills user data and device data, clears, and checks both groups. A new setting that belongs to
// the user needs a line on each side of the call to be covered here.
TEST_F(SettingsTest, ClearUserDataForgetsTheUserAndKeepsTheDevice) {
    Settings& settings = LoadSettings();
    // The switch comes before the login, so the values to be cleared sit under the Staging keys.
    Settings::SetRemoteEnvironment("Staging");
    Settings::SetLoginUsername("ann");
    Settings::SetLoginUserId("u1");
    Settings::SetLoginSessionToken("tok");
    Settings::SaveLimitedItemPurchase("c", 1, 2);
    Settings::SetShownSafetyPopupInVw(true);
    Settings::SetShownSafetyPopupForVoiceCalls(true);
    Settings::SetRoomSubscriptionInfoShown(true);
    Settings::SetLastRevealedCampaignId("campaign");
    Settings::SetNewUserJourneyState(NewUserJourneyState{true, false});
    SettingsJson::Set<RejoinRecord>(Settings::ReconnectInfoKey, RejoinRecord{"t.png", "home"});
    Settings::SetTimeSpent(TimeSpent{});
    Settings::SetDeviceId("device-1");
    settings.SetMusicVolume(0.3f);

    // Created after the setup, so only the signals of the clearing are counted: first the token,
    // then the user id.
    Recorder<SynchronizedSettingValueChanged> synced;
    Settings::ClearUserData();

    ASSERT_EQ(synced.seen.size(), 2u);
    EXPECT_EQ(synced.seen[0].Key, "Login.SessionToken");
    EXPECT_EQ(synced.seen[1].Key, "Login.UserId");
    EXPECT_EQ(synced.seen[1].Value, "");
    EXPECT_EQ(Settings::LoginUsername(), "");
    EXPECT_EQ(Settings::LoginUserId(), "");
    EXPECT_FALSE(Settings::LoginSessionToken().has_value());
    EXPECT_FALSE(PlayerPrefs::HasKey(Settings::LimitedItemPurchasesKey));
    EXPECT_FALSE(Settings::ShownSafetyPopupInVw());
    EXPECT_FALSE(Settings::ShownSafetyPopupForVoiceCalls());
    EXPECT_FALSE(Settings::RoomSubscriptionInfoShown());
    EXPECT_EQ(Settings::LastRevealedCampaignId(), "");
    EXPECT_FALSE(Settings::NewUserJourneyState().has_value());
    // The record's type is defined in this test and unknown to the settings, so the clearing has
    // to work by key.
    EXPECT_FALSE(SettingsJson::Get<RejoinRecord>(Settings::ReconnectInfoKey).has_value());
    EXPECT_TRUE(Settings::TimeSpent().has_value());  // analytics survive

    EXPECT_EQ(Settings::DeviceId(), "device-1");
    EXPECT_EQ(settings.MusicVolume(), 0.3f);
    // The environment stays as it was; a reset would point the environment keys at another set of
    // values.
    EXPECT_EQ(Settings::RemoteEnvironment(), "Staging");
}

TEST_F(SettingsTest, LimitedOffersAreStoredAsFileTimesUnderTheirKeys) {
    // The key is "item" followed by the collection and the two numbers in the order given, joined
    // by underscores.
    EXPECT_EQ(Settings::GetLimitedItemKey("col", 2, 5), "item_col_2_5");
    EXPECT_FALSE(Settings::GetLimitedItemPurchaseDateTime("col", 2, 5).has_value());

    // The purchase is stamped with the current time inside the call, so the test can only enclose
    // it between two readings of the clock.
    const auto before = std::chrono::system_clock::now();
    Settings::SaveLimitedItemPurchase("col", 2, 5);
    const auto after = std::chrono::system_clock::now();
    const auto bought = Settings::GetLimitedItemPurchaseDateTime("col", 2, 5);
    ASSERT_TRUE(bought.has_value());
    // A file time counts steps of 100 nanoseconds, so storing may cut off a little and yield a
    // time just before the first reading. The microsecond allows for that.
    EXPECT_GE(*bought, before - std::chrono::microseconds(1));
    EXPECT_LE(*bought, after);
    EXPECT_FALSE(Settings::GetLimitedItemPurchaseDateTime("col", 2, 6).has_value());

    // 2001-01-01T00:00:00Z as a file time.
    Settings::SetLimitedItemPurchasesJson(R"({"item_x_0_0":{"fileTime":126227808000000000}})");
    // File times count from 1601, which is 11644473600 seconds before the Unix epoch.
    // 126227808000000000 steps are 12622780800 seconds, and the difference is 978307200.
    EXPECT_EQ(Settings::GetLimitedItemPurchaseDateTime("x", 0, 0), TimePoint(seconds(978307200)));
    const auto stored = nlohmann::json::parse(*Settings::LimitedItemPurchasesJson());
    Settings::SaveLimitedItemPurchase("y", 1, 1);
    const auto both = nlohmann::json::parse(*Settings::LimitedItemPurchasesJson());
    // Saving a purchase rewrites the whole text, so the entries already in it have to come through
    // unchanged.
    EXPECT_EQ(both["item_x_0_0"], stored["item_x_0_0"]);
    // A present-day file time has 18 digits, more than a double holds exactly, so it must stay an
    // integer in the JSON.
    EXPECT_TRUE(both["item_y_1_1"]["fileTime"].is_number_integer());

    // Found by fuzzing: a file time beyond what the clock holds overflowed
    // the conversion to nanoseconds. It reads as no purchase; the last file
    // times the clock holds still read.
    for (const char* outOfRange : {"9000000000000000000", "-9000000000000000000", "18446744073709551615",
                                   "208678456368547759", "24211015631452241"}) {
        Settings::SetLimitedItemPurchasesJson(std::string(R"({"item_c_0_1":{"fileTime":)") + outOfRange +
                                              "}}");
        // The last two values lie one step outside either end. 208678456368547759 less the
        // 116444736000000000 steps between 1601 and 1970 is 92233720368547759, and a hundred times
        // that exceeds the largest signed 64-bit number, 9223372036854775807.
        EXPECT_FALSE(Settings::GetLimitedItemPurchaseDateTime("c", 0, 1).has_value()) << outOfRange;
    }
    // One step lower gives 92233720368547758 steps or 9223372036854775800 nanoseconds, which still
    // fits.
    Settings::SetLimitedItemPurchasesJson(R"({"item_c_0_1":{"fileTime":208678456368547758}})");
    // The expected time is built from whole 100-nanosecond steps, so no floating-point rounding
    // enters at this size.
    EXPECT_EQ(Settings::GetLimitedItemPurchaseDateTime("c", 0, 1),
              TimePoint(std::chrono::duration_cast<TimePoint::duration>(
                  std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(92233720368547758))));

    Settings::SetLimitedItemPurchasesJson("{broken");
    // Broken purchase text throws, unlike the optional JSON records, which read as none. Saving
    // has to read the old text before adding to it, so it fails before anything is written.
    EXPECT_THROW(Settings::GetLimitedItemPurchaseDateTime("x", 0, 0), base::FormatException);
    EXPECT_THROW(Settings::SaveLimitedItemPurchase("x", 0, 0), base::FormatException);
    EXPECT_EQ(Settings::LimitedItemPurchasesJson(), "{broken");  // a failed read loses nothing
}

TEST_F(SettingsTest, StampsAreWholeSecondsWithTheirDefaults) {
    // Missing stamps are not all reported alike: this one reads as the epoch, while the
    // verification mail has no time, with -1 as its raw number.
    EXPECT_EQ(Settings::LastStoreReviewPromptTime(), TimePoint{});
    EXPECT_FALSE(Settings::LastEmailVerificationSentTime().has_value());
    EXPECT_EQ(Settings::LastEmailVerificationSentTimestamp(), -1);

    // The 999 milliseconds are cut off and not rounded up, so the stored second stays 1700000000.
    Settings::SetLastVisitedLuckyWheel(TimePoint(seconds(1700000000)) + std::chrono::milliseconds(999));
    EXPECT_EQ(PlayerPrefs::GetInt("Quillmar.Production.Quillmar.Shop.LastVisitedLuckyWheel"), 1700000000);
    EXPECT_EQ(Settings::LastVisitedLuckyWheel(), TimePoint(seconds(1700000000)));

    Settings::SetLastEmailVerificationSentTime(TimePoint(seconds(5)));
    EXPECT_EQ(Settings::LastEmailVerificationSentTime(), TimePoint(seconds(5)));
    // Having no time is written as -1, the same number that the raw getter gives before the first
    // write.
    Settings::SetLastEmailVerificationSentTime(std::nullopt);
    EXPECT_EQ(PlayerPrefs::GetInt("Quillmar.Production.Quillmar.LastEmailVerificationSentTimestamp"), -1);
}

TEST_F(SettingsTest, ActivityTabTimeIsRoundTripTextAndBadTextReadsAsTheEpoch) {
    // 1714566645 is 12:30:45 UTC on 1 May 2024. The text has seven decimals, so 123456
    // microseconds appear as .1234560.
    const TimePoint when = TimePoint(seconds(1714566645)) + std::chrono::microseconds(123456);
    Settings::SetLastActivityTabOpen(when);
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.Activity.LastOpen"), "2024-05-01T12:30:45.1234560Z");
    EXPECT_EQ(Settings::LastActivityTabOpen(), when);

    // A text with an offset is converted to UTC: 14:30:45 at +02:00 is 12:30:45. It also shows
    // that the decimals may be missing.
    PlayerPrefs::SetString("Quillmar.Activity.LastOpen", "2024-05-01T14:30:45+02:00");
    EXPECT_EQ(Settings::LastActivityTabOpen(), TimePoint(seconds(1714566645)));
    // The whole text has to be a date. A month 13 is refused, and so is a correct date with
    // something after it.
    for (const char* bad : {"not a date", "", "2024-13-01T00:00:00Z", "2024-05-01T12:30:45Zjunk"}) {
        SCOPED_TRACE(bad);
        PlayerPrefs::SetString("Quillmar.Activity.LastOpen", bad);
        EXPECT_EQ(Settings::LastActivityTabOpen(), TimePoint{});
    }
}

TEST_F(SettingsTest, StringsListsAndWearPrompt) {
    EXPECT_FALSE(Settings::Language().has_value());
    Settings::SetLanguage("pl");
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.Language"), "pl");
    // Writing no language is not the same as never having written one: the getter had no value at
    // first and has one from here on.
    Settings::SetLanguage(std::nullopt);
    EXPECT_EQ(Settings::Language(), "");
    Settings::SetVendorId("vendor");
    EXPECT_EQ(PlayerPrefs::GetString(Settings::VendorIdKey), "vendor");

    EXPECT_TRUE(Settings::ContentLanguages().empty());
    Settings::SetContentLanguages({"en", "pt-br"});
    // The list is kept as one text, joined by commas in the order given.
    EXPECT_EQ(PlayerPrefs::GetString("Quillmar.ContentLanguages"), "en,pt-br");
    EXPECT_EQ(Settings::ContentLanguages(), (std::vector<std::string>{"en", "pt-br"}));

    EXPECT_TRUE(Settings::ShouldAskToWearPurchasedItemToday());
    Settings::DontAskToWearPurchasedItemAgainToday();
    EXPECT_FALSE(Settings::ShouldAskToWearPurchasedItemToday());
    const int today = Settings::DontAskToWearPurchasedItemDate();
    // The date is kept as a single number made of year, month and day, so 1 May 2024 would be
    // 20240501.
    EXPECT_GT(today, 20000101);
    // The number need not be a real date, as 20240501 less one shows; it only has to differ from
    // today's.
    Settings::SetDontAskToWearPurchasedItemDate(today - 1);
    EXPECT_TRUE(Settings::ShouldAskToWearPurchasedItemToday());
}

TEST_F(SettingsTest, OptionalJsonValuesReadBrokenTextAsNone) {
    const char* key = Settings::ReconnectInfoKey;
    EXPECT_FALSE(SettingsJson::Get<RejoinRecord>(key).has_value());
    SettingsJson::Set<RejoinRecord>(key, RejoinRecord{"t.png", "Home"});
    // The JSON library sorts the keys of an object, so RoomName comes first although the record
    // declares it second.
    EXPECT_EQ(PlayerPrefs::GetString(key), R"({"RoomName":"Home","ThumbnailUrl":"t.png"})");
    EXPECT_EQ(SettingsJson::Get<RejoinRecord>(key)->RoomName, "Home");

    Settings::SetNewUserJourneyState(NewUserJourneyState{false, true});
    EXPECT_EQ(PlayerPrefs::GetString(Settings::NewUserJourneyStateKey),
              R"({"DailyQuestOutfitChosen":false,"FullDirectoryUnlocked":true})");
    EXPECT_TRUE(Settings::NewUserJourneyState()->FullDirectoryUnlocked);

    // Covers text that is no JSON, JSON that is no object, and an object with the wrong content.
    // The last one lacks both keys of the rejoin record and has a number where the journey state
    // writes a boolean.
    for (const char* bad : {"{oops", "[1,2]", "\"text\"", R"({"DailyQuestOutfitChosen":1})"}) {
        SCOPED_TRACE(bad);
        PlayerPrefs::SetString(key, bad);
        EXPECT_FALSE(SettingsJson::Get<RejoinRecord>(key).has_value());
        PlayerPrefs::SetString(Settings::NewUserJourneyStateKey, bad);
        EXPECT_FALSE(Settings::NewUserJourneyState().has_value());
    }
    SettingsJson::Set<RejoinRecord>(key, std::nullopt);
    Settings::SetNewUserJourneyState(std::nullopt);
    // The fallback "x" is not returned, so storing none leaves the key in place.
    EXPECT_EQ(PlayerPrefs::GetString(key, "x"), "");
    EXPECT_EQ(PlayerPrefs::GetString(Settings::NewUserJourneyStateKey, "x"), "");
}

// Text that is not UTF-8 cannot become JSON: the write is logged and
// dropped, and the value stored before it stays readable.
TEST_F(SettingsTest, JsonValuesThatCannotBeWrittenLeaveTheStoredOne) {
    const char* key = Settings::ReconnectInfoKey;
    SettingsJson::Set<RejoinRecord>(key, RejoinRecord{"t.png", "Home"});
    const std::string rejoin = PlayerPrefs::GetString(key);
    // The byte ff does not occur in UTF-8, so the JSON library refuses to write the name.
    SettingsJson::Set<RejoinRecord>(key, RejoinRecord{"t.png", "Ho\xffme"});
    EXPECT_EQ(PlayerPrefs::GetString(key), rejoin);
    EXPECT_EQ(SettingsJson::Get<RejoinRecord>(key)->RoomName, "Home");

    Settings::SetFirstSeenAnalyticsData(FirstSeenAnalyticsData{"1.0", "1714521600", "2024-05-01"});
    const std::string firstSeen = PlayerPrefs::GetString(Settings::FirstSeenAnalyticsDataKey);
    // c3 opens a two-byte character whose second byte is missing. The date differs from the stored
    // one, so a write that went through would be noticed.
    Settings::SetFirstSeenAnalyticsData(FirstSeenAnalyticsData{"\xc3", "1714521600", "2024-05-02"});
    EXPECT_EQ(PlayerPrefs::GetString(Settings::FirstSeenAnalyticsDataKey), firstSeen);
    EXPECT_EQ(Settings::FirstSeenAnalyticsData()->FirstSeenDate, "2024-05-01");
}

TEST_F(SettingsTest, AnalyticsRecordsRoundTripWithIsoDates) {
    TimeSpent spent;
    TimeSpentEntry day;
    // 1714521600 is midnight UTC on 1 May 2024, which is the date expected in the JSON text below.
    day.Date = TimePoint(seconds(1714521600));
    day.FeedSeconds = 12.5;
    day.ClosetVisits = 3;
    spent.Entries.push_back(day);
    Settings::SetTimeSpent(spent);
    const auto stored = nlohmann::json::parse(PlayerPrefs::GetString(Settings::TimeSpentKey));
    EXPECT_EQ(stored["Entries"][0]["Date"], "2024-05-01T00:00:00.0000000Z");
    // The key is part of the stored format and has to keep exactly this spelling to match records
    // already saved. A field the test never set is written as 0.
    EXPECT_EQ(stored["Entries"][0]["VwNotJoinedSectonds"], 0.0);
    const auto back = Settings::TimeSpent();
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->Entries.size(), 1u);
    EXPECT_EQ(back->Entries[0].Date, day.Date);
    EXPECT_EQ(back->Entries[0].FeedSeconds, 12.5);
    EXPECT_EQ(back->Entries[0].ClosetVisits, 3);

    // The entry is filled by position: 30.5 in second place comes back as the session time and the
    // closing 4 as the reported count.
    Settings::SetRetentionStats(RetentionStats{{RetentionEntry{1, 30.5, 2, 3, 4}}});
    const auto retention = Settings::RetentionStats();
    ASSERT_TRUE(retention.has_value());
    EXPECT_EQ(retention->Entries.at(0).ReportedCount, 4);
    EXPECT_EQ(retention->Entries.at(0).CumulativeSessionTime, 30.5);

    Settings::SetFirstSeenAnalyticsData(FirstSeenAnalyticsData{"1.0", "1714521600", "2024-05-01"});
    EXPECT_EQ(Settings::FirstSeenAnalyticsData()->FirstSeenDate, "2024-05-01");

    // A date that cannot be read makes the whole record read as none, and not just the entry it
    // belongs to.
    PlayerPrefs::SetString(Settings::TimeSpentKey, R"({"Entries":[{"Date":"yesterday"}]})");
    EXPECT_FALSE(Settings::TimeSpent().has_value());
    Settings::SetRetentionStats(std::nullopt);
    EXPECT_FALSE(Settings::RetentionStats().has_value());
}

// Values from the preferences and the token from the credential store must both come back from
// disk, with an unfinished temporary file lying beside the preferences.
TEST_F(SettingsTest, ValuesSurviveARestartOfTheProcess) {
    Settings& settings = LoadSettings();
    settings.SetSoundVolume(0.5f);
    settings.SetGraphicsQuality(GraphicsQuality::Performance);
    Settings::SetRemoteEnvironment("Staging");
    Settings::SetLoginUserId("u-42");
    Settings::SetLoginSessionToken("tok-42");
    Settings::SetHomeSpawn(false);
    StopEngine();  // unloading saves; the engine goes away with everything in memory
    CredentialStorage::SetCurrent(nullptr);
    // What a crash in the middle of a later save leaves beside the store.
    std::ofstream(PrefsFile().string() + ".tmp-4242-0") << R"({"entries": [{"key": "Quillmar.RemoteEnv)";

    // A new store object over the same path has nothing in memory, so the token has to come from
    // the file. The path is still taken from the old object, which is replaced only after the new
    // one has been built.
    _credentials = std::make_shared<FileCredentialStore>(CredentialFile());
    CredentialStorage::SetCurrent(_credentials);
    StartEngine();
    // The first reference ended with StopEngine, so the values are read through the new instance.
    Settings& again = LoadSettings();
    EXPECT_EQ(again.SoundVolume(), 0.5f);
    EXPECT_EQ(again.GraphicsQuality(), GraphicsQuality::Performance);
    // The cut-off temporary file also mentions the environment key; the value must come from the
    // last complete save.
    EXPECT_EQ(Settings::RemoteEnvironment(), "Staging");
    EXPECT_EQ(Settings::LoginUserId(), "u-42");
    EXPECT_EQ(Settings::LoginSessionToken(), "tok-42");
    EXPECT_FALSE(Settings::HomeSpawn());
}

}  // namespace
}  // namespace ql
