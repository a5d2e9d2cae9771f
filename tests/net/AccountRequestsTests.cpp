// The account requests against the loopback main server: the safety-lock
// PIN answers move the settings' flags only as far as the server agreed,
// signing out over HTTP completes whatever the server does, and pages of
// the web site open signed in through a one-time token.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/links/LinkConfiguration.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/ScriptableObject.h"
#include "net/AccountSettingsRequests.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/WebPages.h"
#include "net/Session.h"
#include "platform/analytics/AnalyticsManager.h"
#include "protocol/Http_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"
#include "tests/support/SecretLogRecorder.h"
#include "tests/support/TempDirectory.h"

namespace ql::test {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace pin = fbs::networking::socket::user::pin;
namespace http = fbs::networking::http;
using Reaction = MainServer::Reaction;

// Gives the byte that marks T inside the client content union. Scripted reactions and the search
// through received messages are both keyed by it, so a request type is named in one way for both.
template <class T>
constexpr std::uint8_t Tag() {
    return static_cast<std::uint8_t>(socket::user::AnyClientContentTraits<T>::enum_value);
}

// Loads a recorded server payload by its file name without the extension. A file that cannot be
// opened reads as an empty payload and reports nothing here, so a misspelt name shows up later, in
// the test's own expectations.
Reaction Answer(const std::string& name) {
    std::ifstream in(std::string(QL_PROTOCOL_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    return Reaction::Answer(socket::ServerServiceType::User,
                            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Whether any file below the folder holds the text as a value of its own;
// digits inside a longer number or token (a time stamp, say) do not count.
bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text) {
    // A hit counts when the characters on both sides are not letters or digits, or when it touches
    // the start or end of the file. Looking for 4821, "148210" is passed over while "pin=4821;"
    // and "pin_4821" count. The cast to unsigned char is needed because isalnum is undefined for
    // negative values.
    const auto standsAlone = [](const std::string& contents, size_t at, size_t length) {
        const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        return (at == 0 || !word(contents[at - 1])) &&
               (at + length == contents.size() || !word(contents[at + length]));
    };
    // The iterator throws when the folder does not exist, so a wrong path fails the test instead
    // of passing as "nothing found".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A hit inside a longer number must not end the search, so it resumes one character
        // further on and can still find a later occurrence that stands alone.
        for (auto at = contents.find(text); at != std::string::npos; at = contents.find(text, at + 1))
            if (standsAlone(contents, at, text.size()))
                return true;
    }
    return false;
}

// The loopback server answers logins with this id, and the sign-out tests expect to find it in the
// request body.
constexpr const char* kUserId = "5f0000000000000000000001";
constexpr const char* kPin = "4821";

// Runs the real modules on an engine of their own, with storage in temporary folders and a
// loopback server at the other end. The bodies start requests and then run the engine until the
// tasks complete; the log is watched for the PIN throughout, and TearDown judges it for each test.
class AccountRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        _server.AnswerLoginsWith(kUserId);
        // The loopback server is put in place before the modules are bound below, so none of them
        // is bound while another server is configured.
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        // Kept well under the ten seconds RunUntil waits, so that a session request left
        // unanswered can time out while the test is still running the engine.
        _session->SetRequestTimeout(2s);
        // Recorded events are static and outlive a fixture. They are cleared here and in TearDown
        // so that Logouts() counts from zero in each test.
        AnalyticsManager::ClearRecorded();
        _log.Watch(kPin);
    }

    // Undoes SetUp from the top down: the session disconnects first, the modules unbind in the
    // reverse of their binding order, and the async system and the engine go last.
    void TearDown() override {
        EXPECT_TRUE(_log.Violations().empty()) << "the PIN reached the log";
        _session->Disconnect();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        // The condition is never true, so this simply runs the engine for 20 ms. Work left over
        // from disconnecting and unbinding gets a chance to finish before the async system is
        // unloaded; the false result is expected.
        RunUntil([] { return false; }, 20ms);
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        test::ForgetLoopbackServer();
        AnalyticsManager::ClearRecorded();
    }

    // Creates a module and expects its binding to be complete on return. No frames are run here,
    // so a module whose binding has to wait for the engine would fail this check.
    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    // Runs the engine until the condition holds or the limit passes, and returns false in the
    // latter case. Tests wait through this rather than blocking, since the tasks may need the
    // engine to move on.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return _engine->RunUntil(done, 1000000, limit, 1.0f / 60, 1ms);
    }

    // The assertion ends only this helper when it fails, not the calling test, which then goes on
    // without a connection.
    void Connect() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    // Result() rethrows a task's failure, so this suits requests expected to succeed. Tests that
    // expect a failure wait with RunUntil and then check Result() themselves, which keeps a
    // timeout apart from a refusal.
    template <class T>
    T Run(base::Task<T> task) {
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }

    // The flags as (ShowEnablePinWarning, PinEnabled).
    std::pair<bool, bool> Flags() const { return {_settings->ShowEnablePinWarning(), _settings->PinEnabled()}; }
    void SetFlags(bool warning, bool enabled) {
        _settings->SetShowEnablePinWarning(warning);
        _settings->SetPinEnabled(enabled);
    }

    // Counts the events since the last clearing, so the number grows over several sign-outs within
    // one test.
    int Logouts() const {
        int count = 0;
        for (const auto& event : AnalyticsManager::Recorded())
            count += event.Name == "Logout";
        return count;
    }

    // Members are destroyed in reverse order, so the two folders, declared first, outlast
    // everything that may still have files in them.
    TempDirectory _cache;
    TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    MainServer _server;
    SecretLogRecorder _log;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
};

// Walks the flags through wrong, right and failing answers, choosing the starting pair so that an
// unwanted change would show.
TEST_F(AccountRequestsTest, TheFlagsMoveOnlyWhenTheServerAcceptsThePin) {
    // Reactions to the same request are used up in the order they are added: the first attempt to
    // disable gets the wrong-PIN answer and the second the right one. The calls below have to
    // follow this order.
    _server.React(socket::ClientServiceType::User, Tag<pin::DisablePinRequest>(), Answer("periphery_pin_wrong"));
    _server.React(socket::ClientServiceType::User, Tag<pin::DisablePinRequest>(), Answer("periphery_pin_right"));
    _server.React(socket::ClientServiceType::User, Tag<pin::AuthPinRequest>(), Answer("periphery_auth_wrong"));
    _server.React(socket::ClientServiceType::User, Tag<pin::AuthPinRequest>(), Answer("periphery_auth_right"));
    _server.React(socket::ClientServiceType::User, Tag<pin::EnablePinRequest>(), Answer("periphery_pin_enabled"));
    _server.React(socket::ClientServiceType::User, Tag<pin::EnablePinRequest>(),
                  Reaction::Error({.message = "pin store offline"}));
    _server.React(socket::ClientServiceType::User, Tag<pin::DisableLostPinRequest>(), Answer("periphery_lost_pin"));
    Connect();
    SetFlags(false, true);

    EXPECT_FALSE(Run(DisablePinLockAsync(nullptr, kPin))) << "a wrong PIN is no error";
    EXPECT_EQ(Flags(), std::make_pair(false, true));
    EXPECT_FALSE(Run(AuthPinAsync(nullptr, kPin)));
    EXPECT_TRUE(Run(AuthPinAsync(nullptr, kPin))) << "an answer without a code is success";
    EXPECT_EQ(Flags(), std::make_pair(false, true)) << "checking a PIN changes nothing";

    EXPECT_TRUE(Run(DisablePinLockAsync(nullptr, kPin)));
    EXPECT_EQ(Flags(), std::make_pair(true, false));
    EXPECT_TRUE(Run(EnablePinLockAsync(nullptr, kPin)));
    EXPECT_EQ(Flags(), std::make_pair(false, true));

    // The successful enable above left (false, true), the very pair a wrongly applied enable would
    // give. Starting again from (true, false) makes such a change visible.
    SetFlags(true, false);
    auto refused = EnablePinLockAsync(nullptr, kPin);
    ASSERT_TRUE(RunUntil([&] { return refused.IsCompleted(); }));
    EXPECT_ANY_THROW(refused.Result());
    EXPECT_EQ(Flags(), std::make_pair(true, false)) << "a server error leaves the flags";

    EXPECT_TRUE(Run(DisableLostPinAsync(nullptr)));
    EXPECT_EQ(Flags(), std::make_pair(true, false));

    // Two checks were made, so two messages are expected. The size is asserted before sent[0] is
    // read.
    const auto sent = _server.ReceivedOf(socket::ClientServiceType::User, Tag<pin::AuthPinRequest>());
    ASSERT_EQ(sent.size(), 2u);
    // The accessor returns null when the union holds another request type, hence the assertion
    // before the PIN is read.
    const auto* request =
        flatbuffers::GetRoot<socket::user::ClientContent>(sent[0].payload.data())->content_as_pin_AuthPinRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->pin()->str(), kPin);

    // Preferences are written out first; otherwise a PIN held only in memory would escape the
    // search of the files.
    engine::PlayerPrefs::Save();
    EXPECT_FALSE(AnyFileHolds(_persistent.Path(), kPin)) << "the PIN is never stored";
    EXPECT_FALSE(AnyFileHolds(_cache.Path(), kPin));
}

TEST_F(AccountRequestsTest, SigningOutCompletesWhateverTheServerAnswers) {
    Connect();
    Settings::SetLoginUserId(std::string(kUserId));
    const struct {
        const char* name;
        MainServer::Reply reply;
    } cases[] = {
        {"accepted", MainServer::Reply::EmptyOk()},
        {"an error inside a 200", MainServer::Reply::ErrorResponse("no such session")},
        {"404", MainServer::Reply::Status(404)},
        {"no answer", MainServer::Reply::Drop()},
    };
    // Events are not cleared between cases, so the expected total climbs from 1 to 4, one for each
    // sign-out whatever the reply was.
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps earlier requests, so each case compares against the count before it.
        // Exactly one more means that the sign-out was not sent again, even after an error or a
        // dropped connection.
        const auto before = _server.Requests().size();
        _server.Enqueue(c.reply);
        EXPECT_TRUE(Run(LogoutUserAsync(nullptr, "vendor-7")));
        EXPECT_EQ(Logouts(), ++expected);

        // This copy has to stay alive while the message is inspected: the FlatBuffers pointers
        // below point straight into its body.
        const auto requests = _server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& body = requests.back().body;
        const auto* envelope = flatbuffers::GetRoot<http::HTTPRequest>(body.data());
        const auto* logout = envelope->content_as_LogoutRequest();
        ASSERT_TRUE(logout);
        EXPECT_EQ(logout->user_id()->str(), kUserId);
        EXPECT_EQ(logout->vendor_id()->str(), "vendor-7");
    }
}

// No session is connected here, since signing out goes over HTTP. The user id, which a login would
// otherwise supply, is therefore set by hand.
TEST_F(AccountRequestsTest, SigningOutWithTheServerUnreachableStillCompletes) {
    Settings::SetLoginUserId(std::string(kUserId));
    _server.StopListening();
    EXPECT_TRUE(Run(LogoutUserAsync(nullptr, "vendor-7"))) << "the connection is refused";
    EXPECT_EQ(Logouts(), 1);
    EXPECT_TRUE(_server.Requests().empty());
    _server.Reopen();
}

TEST_F(AccountRequestsTest, ACancelledSignOutFailsAndTellsAnalyticsNothing) {
    // The request is left hanging, so the task is still pending when the cancellation comes.
    _server.Enqueue(MainServer::Reply::NoAnswer());
    auto context = Async::Run([](AsyncContext::Ptr) -> base::Task<> { co_return; });
    auto task = LogoutUserAsync(context, "vendor-7");
    // Waits until the server has the request. Cancelling earlier could stop the sign-out before it
    // was sent, which is a different case.
    ASSERT_TRUE(_server.WaitForRequests(1));
    context->Cancel();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_ANY_THROW(task.Result());
    // Unlike a server failure, which still counts as signed out, a cancellation records no event.
    EXPECT_EQ(Logouts(), 0);
}

TEST(WebPageUrls, TheTokenPageLiesOnTheEnvironmentsOwnHost) {
    const std::string host = WebPageUrlBuilder::DefaultHost();
    EXPECT_EQ(host, LinkConfiguration().WebHost);
    // "production" and an empty prefix both give the bare host, while another prefix becomes a
    // subdomain. The last token shows the escaping: + / = & and the space turn into %2B %2F %3D
    // %26 %20, so the token cannot break out of its query parameter.
    const struct {
        const char* prefix;
        const char* token;
        std::string expected;
    } cases[] = {
        {"production", "abc", "https://" + host + "/account/token?token=abc"},
        {"", "abc", "https://" + host + "/account/token?token=abc"},
        {"staging", "abc", "https://staging." + host + "/account/token?token=abc"},
        {"production", "a+b/c=d&e f", "https://" + host + "/account/token?token=a%2Bb%2Fc%3Dd%26e%20f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageUrlBuilder::BuildTokenUrl(c.prefix, c.token), c.expected) << c.prefix << " " << c.token;
    EXPECT_EQ(WebPageUrlBuilder::BuildUrl("h", "p"), "https://h/p");
}

TEST(WebPageUrls, TheConfiguredWebHostReachesTheTokenPage) {
    LinkConfiguration configuration;
    configuration.WebHost = "web.test";
    LinkConfiguration::SetCurrent(configuration);
    EXPECT_EQ(WebPageUrlBuilder::DefaultHost(), "web.test");
    EXPECT_EQ(WebPageUrlBuilder::BuildTokenUrl("staging", "t"), "https://staging.web.test/account/token?token=t");
    // The configuration is shared by the whole process, so the default is put back for later
    // tests. The checks above are EXPECTs, which let this line run even when one of them fails.
    LinkConfiguration::SetCurrent({});
    EXPECT_EQ(WebPageUrlBuilder::BuildTokenUrl("", "t"),
              "https://" + LinkConfiguration().WebHost + "/account/token?token=t");
}

// Follows a page address from the plain case, through a token request, to a refused token.
TEST_F(AccountRequestsTest, APageThatNeedsSignInOpensThroughATokenMadeForIt) {
    constexpr auto kTokenTag = static_cast<std::uint8_t>(socket::user::AnyClientContent::CreateWebLoginTokenRequest);
    _server.React(socket::ClientServiceType::User, kTokenTag, Answer("periphery_web_token"));
    _server.React(socket::ClientServiceType::User, kTokenTag, Reaction::Error({.message = "tokens are off"}));
    // The start of the token is watched both raw and percent-encoded, because a logged URL would
    // carry the second form.
    _log.Watch("tk+9/Qz=");
    _log.Watch("tk%2B9%2FQz%3D");
    Connect();
    auto pages = BindNow<WebPageManager>();
    RemoteEnvironment::Current()->SetHostPrefix("dev");

    // A page without sign-in keeps the host it was given and ignores the "dev" prefix. It uses up
    // no reaction, so the token answer is still there for the next call.
    EXPECT_EQ(Run(pages->PageUrlAsync(nullptr, "help.example", "faq", false)), "https://help.example/faq");
    EXPECT_TRUE(_server.ReceivedOf(socket::ClientServiceType::User, kTokenTag).empty()) << "a plain page needs none";

    // With sign-in the given host is replaced by the environment's own. The token contains
    // "&next=evil", which must arrive as %26next%3Devil, part of the token's value and not a
    // second parameter.
    EXPECT_EQ(Run(pages->PageUrlAsync(nullptr, "help.example", "settings", true)),
              "https://dev." + WebPageUrlBuilder::DefaultHost() +
                  "/account/token?token=tk%2B9%2FQz%3D%26next%3Devil");
    const auto sent = _server.ReceivedOf(socket::ClientServiceType::User, kTokenTag);
    ASSERT_EQ(sent.size(), 1u);
    const auto* request = flatbuffers::GetRoot<socket::user::ClientContent>(sent[0].payload.data())
                              ->content_as_CreateWebLoginTokenRequest();
    ASSERT_TRUE(request);
    // The page itself does not appear in the URL; it travels in the token request, as a path with
    // a leading slash.
    EXPECT_EQ(request->redirect_url()->str(), "/settings");

    // This second token request meets the scripted error. The task has to fail rather than fall
    // back to an address without a token.
    auto refused = pages->PageUrlAsync(nullptr, "help.example", "settings", true);
    ASSERT_TRUE(RunUntil([&] { return refused.IsCompleted(); }));
    EXPECT_ANY_THROW(refused.Result()) << "no page opens without its token";
    pages->Unbind();
}

}  // namespace
}  // namespace ql::test
