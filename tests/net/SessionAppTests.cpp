// The app-side work the session's messages drive: the client's metadata
// answer, the settings' share of the session metadata, and the core
// module's screen-size watch.
#include "app/globalization/CultureInfo.h"
#include "app/localization/LocalePlugin.h"
#include "app/signals/ScreenSizeChanged.h"
#include "engine/PlayerPrefs.h"
#include "engine/Screen.h"
#include "platform/INativePluginManager.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;

// A native bridge that knows the user's region, in the spellings platforms
// report it.
class RegionBridge final : public Module<RegionBridge>, public IModule, public INativePluginManager {
public:
    using Interfaces = ModuleInterfaces<INativePluginManager>;
    bool TracksNetworkReachability() const override { return false; }
    bool IsNetworkReachable() const override { return true; }
    // Lower case here and three letters for the store below: neither is the "GB" the metadata
    // answer must carry, so the test passes only if both are converted.
    std::optional<std::string> NetworkCountryCode() const override { return "gb"; }
    base::Task<std::optional<std::string>> StoreCountryCodeAsync() const override {
        // The task is already complete, so awaiting it needs no further step of the loop.
        return base::Task<std::optional<std::string>>::FromResult(std::optional<std::string>("GBR"));
    }
    std::optional<std::string> GetUserTimezoneName() const override { return "Europe/London"; }
    int GetUserTimezoneOffsetInHours() const override { return 1; }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

class SessionAppTest : public SessionTest {
protected:
    // Undoes what single tests changed outside the fixture. The locale and the culture are static
    // and would otherwise carry over into the next test. The bridge is unbound before the base
    // fixture is torn down.
    void TearDown() override {
        if (bridge)
            bridge->Unbind();
        LocalePlugin::Configure(std::nullopt, std::nullopt);
        CultureInfo::SetCurrentCulture(nullptr);
        SessionTest::TearDown();
    }

    // Asks for the metadata and decodes the answer's table.
    std::vector<std::uint8_t> AskForMetadata() {
        ConnectFully();
        // The connect comes first, and messages pushed after ConnectFully in these tests are
        // numbered from 2 upwards.
        Push(MetadataQuestionMessage(2));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // can't be used in a function that returns one.
        EXPECT_TRUE(RunUntil([&] { return !Frames(ClientServiceType::System).empty(); }));
        // The host keeps what the client sent while connecting as well, so the frames are searched
        // for the first one of the System service.
        for (const auto& message : host->Received()) {
            const auto frame = ReadClientFrame(message.data);
            if (frame.type == ClientServiceType::System) {
                const auto* envelope = flatbuffers::GetRoot<socket::ClientMessage>(message.data.data());
                // The payload is a FlatBuffer of its own inside the envelope. It is copied out so
                // that the caller's bytes don't depend on the message they came in.
                return {envelope->payload()->begin(), envelope->payload()->end()};
            }
        }
        return {};
    }

    // Checks the bytes and returns a pointer into them, so the caller must keep the vector alive
    // while it reads the metadata. That is why the tests hold it in a local. The result is null
    // when the content carries another answer, which the callers assert against first.
    static const fbs::networking::ClientMetadata* Metadata(const std::vector<std::uint8_t>& content) {
        flatbuffers::Verifier verifier(content.data(), content.size());
        // The null argument means that no file identifier is expected in the buffer.
        EXPECT_TRUE(verifier.VerifyBuffer<socket::system::ClientContent>(nullptr));
        const auto* root = flatbuffers::GetRoot<socket::system::ClientContent>(content.data());
        EXPECT_EQ(root->content_type(), socket::system::AnyClientContent::UpdateClientMetadataAnswer);
        const auto* answer = root->content_as_UpdateClientMetadataAnswer();
        return answer ? answer->metadata() : nullptr;
    }

    // Null unless a test binds a bridge, which TearDown checks before unbinding it.
    std::shared_ptr<RegionBridge> bridge;
};

TEST_F(SessionAppTest, TheMetadataAnswerDescribesTheClientWithoutAPlugin) {
    const auto content = AskForMetadata();
    const auto* metadata = Metadata(content);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->os()->str(), "linux");
    EXPECT_EQ(metadata->device_model_identifier()->str(), "<unknown>");
    EXPECT_EQ(metadata->device_manufacturer()->str(), "<unknown>");
    EXPECT_EQ(metadata->vendor_id()->str(), "vendor-7");
    // Compared with what the core module reports, not with a literal, so the check holds whatever
    // language the test runs in.
    EXPECT_EQ(metadata->locale()->str(), CoreModule::LanguageCode());
    EXPECT_EQ(metadata->bundle_id()->str(), "com.zk.quillmar");
    // The OS version and the device name depend on the machine running the tests, so only their
    // presence is checked.
    EXPECT_FALSE(metadata->os_version()->str().empty());
    EXPECT_FALSE(metadata->device_name()->str().empty());
    // A string left out of a FlatBuffers table reads as a null pointer, so these show that the
    // field is missing and not merely empty. The offset is a plain number and reads 0.
    EXPECT_EQ(metadata->mobile_country_code(), nullptr);
    EXPECT_EQ(metadata->store_country_code(), nullptr);
    EXPECT_EQ(metadata->timezone_name(), nullptr);
    EXPECT_EQ(metadata->utc_offset(), 0);
    EXPECT_FALSE(metadata->is_emulator());
    EXPECT_EQ(metadata->analytics_device_id()->str(), "vendor-7");
    EXPECT_EQ(metadata->app_version()->str(), CoreModule::BuildVersion());
}

TEST_F(SessionAppTest, ThePluginsCountryCodesAreNormalized) {
    // Bound before the question is pushed, so the plugin is there when the answer is put together.
    bridge = Bind<RegionBridge>();
    const auto content = AskForMetadata();
    const auto* metadata = Metadata(content);
    ASSERT_NE(metadata, nullptr);
    ASSERT_NE(metadata->mobile_country_code(), nullptr);
    // "gb" is raised to upper case, and "GBR" below is shortened to its two-letter form, so both
    // fields end up as "GB".
    EXPECT_EQ(metadata->mobile_country_code()->str(), "GB");
    ASSERT_NE(metadata->store_country_code(), nullptr);
    EXPECT_EQ(metadata->store_country_code()->str(), "GB");
    EXPECT_EQ(metadata->timezone_name()->str(), "Europe/London");
    EXPECT_EQ(metadata->utc_offset(), 1);
}

TEST_F(SessionAppTest, OfferedContentLanguagesAreSortedByCode) {
    UserMetadata user;
    user.languages = {"fr", "de", "en"};
    user.pinEnabled = true;
    user.showEnablePinWarning = true;
    Settings::SetContentLanguages({});
    // Connects step by step instead of through ConnectFully, so that the first session metadata to
    // arrive is this test's own. The push has to wait for the socket, and the state is awaited
    // only after it.
    ConnectByDevice();
    RunUntil([&] { return session->IsSocketConnected(); });
    Push(SessionMetadataMessage(1, user));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    std::vector<std::string> codes;
    for (const auto& language : settings->AvailableContentLanguages())
        codes.push_back(language.Code());
    EXPECT_EQ(codes, (std::vector<std::string>{"de", "en", "fr"}));
    EXPECT_TRUE(settings->PinEnabled());
    EXPECT_TRUE(settings->ShowEnablePinWarning());

    // A new session's metadata overwrites what was set meanwhile.
    settings->SetPinEnabled(false);
    Push(SessionMetadataMessage(2, user));
    // PinEnabled was just set to false, so it can turn true again only through the second message.
    ASSERT_TRUE(RunUntil([&] { return settings->PinEnabled(); }));
}

// The cases cover the order of choice: the stored codes, then the input language, then the UI
// language if it is offered, and last "en". In the first case nothing is stored, no input language
// is set and "ja" is not among fr, de and en, so "en" is picked.
TEST_F(SessionAppTest, TheSelectionFallsBackToEnglish) {
    struct Case {
        std::vector<std::string> stored;
        std::optional<std::string> input;
        std::string culture;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, "ja-JP", {"en"}},        // Japanese UI, no "ja" offered
        {{}, std::nullopt, "de-DE", {"de"}},        // the UI language when offered
        {{}, std::string("fr"), "ja-JP", {"fr"}},   // the keyboard's language first
        {{"xx", "de"}, std::nullopt, "ja-JP", {"xx", "de"}},  // stored, offered or not
    };
    UserMetadata user;
    user.languages = {"fr", "de", "en"};
    ConnectFully();
    std::uint32_t sequence = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.culture);
        // Everything the choice depends on is set before the push, since the selection is made
        // when the metadata arrives.
        Settings::SetContentLanguages(c.stored);
        if (c.input)
            Settings::SetInputLanguage(*c.input);
        else
            engine::PlayerPrefs::DeleteKey(Settings::InputLanguageKey);
        // The second argument is the bare language, the first two letters of the culture: "ja-JP"
        // gives "ja".
        LocalePlugin::Configure(c.culture, c.culture.substr(0, 2));
        CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo(c.culture));
        // Without this, the wait below would be satisfied at once by the selection of the case
        // before.
        settings->SetSelectedContentLanguages({});
        Push(SessionMetadataMessage(sequence++, user));
        ASSERT_TRUE(RunUntil([&] { return !settings->SelectedContentLanguages().empty(); }));
        std::vector<std::string> codes;
        for (const auto& language : settings->SelectedContentLanguages())
            codes.push_back(language.Code());
        EXPECT_EQ(codes, c.expected);
    }
}

TEST_F(SessionAppTest, APickedSelectionIsStoredAndComesBackWithTheNextSession) {
    UserMetadata user;
    user.languages = {"fr", "de", "en"};
    // Preferences are shared by the tests, so both the stored selection and the input language are
    // cleared to leave German as the only hint.
    Settings::SetContentLanguages({});
    engine::PlayerPrefs::DeleteKey(Settings::InputLanguageKey);
    LocalePlugin::Configure("de-DE", "de");
    CultureInfo::SetCurrentCulture(CultureInfo::GetCultureInfo("de-DE"));
    ConnectFully();
    const auto codes = [&] {
        std::vector<std::string> picked;
        for (const auto& language : settings->SelectedContentLanguages())
            picked.push_back(language.Code());
        return picked;
    };

    // The order is the user's, and a code the server no longer offers stays.
    settings->UpdateSelectedContentLanguages({ContentLanguage("fr"), ContentLanguage("xx"), ContentLanguage("en")});
    EXPECT_EQ(codes(), (std::vector<std::string>{"fr", "xx", "en"}));
    EXPECT_EQ(engine::PlayerPrefs::GetString("Quillmar.ContentLanguages"), "fr,xx,en");

    // This setter empties the selection in memory but leaves the stored "fr,xx,en" alone, unlike
    // UpdateSelectedContentLanguages, which writes it. What comes back after the push must
    // therefore have been read from the preferences.
    settings->SetSelectedContentLanguages({});
    Push(SessionMetadataMessage(2, user));
    ASSERT_TRUE(RunUntil([&] { return !settings->SelectedContentLanguages().empty(); }));
    EXPECT_EQ(codes(), (std::vector<std::string>{"fr", "xx", "en"}));

    // An emptied selection stores nothing, so the next session picks again.
    settings->UpdateSelectedContentLanguages({});
    EXPECT_TRUE(settings->SelectedContentLanguages().empty());
    EXPECT_TRUE(Settings::ContentLanguages().empty());
    Push(SessionMetadataMessage(3, user));
    ASSERT_TRUE(RunUntil([&] { return !settings->SelectedContentLanguages().empty(); }));
    // With nothing stored and no input language, the UI language "de" is offered and wins.
    EXPECT_EQ(codes(), (std::vector<std::string>{"de"}));
}

// A change counts only when width and height both differ from the last size. From 1080x1920 to
// 1920x1080 both do, while from there to 1600x1080 the height stays.
TEST_F(SessionAppTest, ARotationIsReportedOnceAndOneDimensionIsNone) {
    std::vector<std::pair<int, int>> reported;
    SignalDelegate<ScreenSizeChanged> listener(
        [&](const ScreenSizeChanged& s) { reported.emplace_back(s.Width, s.Height); });
    Signal<>::AddListener(listener);
    // The core module is bound afresh after the size is set, so its watch starts from 1080x1920
    // and the starting size itself is not reported.
    core->Unbind();
    engine::Screen::SetSize(1080, 1920);
    core = Bind<CoreModule>();
    Step(3);
    engine::Screen::SetSize(1920, 1080);
    // Several steps are run after the rotation, so a watch that failed to remember the new size
    // would report it more than once.
    Step(3);
    engine::Screen::SetSize(1600, 1080);  // width alone: a desktop window resized
    Step(3);
    Signal<>::RemoveListener(listener);
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{1920, 1080}}));
    // The screen size is static, so it is put back for later tests, after the listener is gone and
    // the result has been checked.
    engine::Screen::SetSize(0, 0);
}

}  // namespace
}  // namespace ql::test
