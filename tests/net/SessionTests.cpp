// The session against real peers: the main server's HTTP endpoint for the
// login and a loopback websocket host for the connection, both on
// ephemeral ports, with timeouts of a fraction of a second.
#include <boost/asio/ip/tcp.hpp>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/DeviceNotFoundException.h"
#include "app/networking/InvalidPasswordException.h"
#include "app/networking/LoginException.h"
#include "app/networking/LostConnectionException.h"
#include "app/networking/MaintenanceException.h"
#include "app/networking/PhoneNumberInvalidCodeException.h"
#include "app/networking/PhoneNumberNotConnectedException.h"
#include "app/networking/ServerErrorException.h"
#include "app/networking/SocialAccountNotConnectedException.h"
#include "core/CrashManager.h"
#include "core/ICrashReportHandler.h"
#include "core/async/AsyncCancelException.h"
#include "net/HttpException.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Room_generated.h"
#include "net/ThreadedWebSocket.h"
#include "protocol/ProtocolException.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
using socket::ClientServiceType;

// The access token is the device id itself; with these credentials the session logs in over HTTP
// before it opens a socket.
LoginCredentials Device() {
    LoginCredentials c;
    c.LoginType = AnyLoginType::LoginDeviceId;
    c.AccessToken = "device-1";
    return c;
}

LoginCredentials Password(std::string user = "ann", std::string password = "pass-secret-1") {
    LoginCredentials c;
    c.LoginType = AnyLoginType::LoginPassword;
    c.Username = std::move(user);
    c.Password = std::move(password);
    return c;
}

// Drops the question mark, so that the first parameter is found at position 0: "/socket?userId=1"
// gives "userId=1". A target without a query gives an empty string.
std::string Query(const std::string& target) {
    const auto q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// A port nobody listens on.
std::uint16_t ClosedPort() {
    boost::asio::io_context io;
    // Port 0 has the system pick a free port. The number is read before the acceptor is destroyed;
    // its destructor closes the listening socket, so a connection to that port is then refused.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

// The exception's type and message, and its inner one's.
std::string Describe(const std::exception_ptr& e) {
    std::string text = base::ExceptionTypeName(e) + ": " + base::ExceptionMessage(e);
    // The exception can be reached just by rethrowing it, and rethrowing a null pointer is
    // undefined, hence the check. The call on the inner exception recurses, so a longer chain is
    // written out too, outermost first; an exception that is not a base::Exception ends it.
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const base::Exception& ex) {
        if (ex.InnerException())
            text += " <- " + Describe(ex.InnerException());
    } catch (...) {
    }
    return text;
}

// Keeps the last value set for each key and ignores log lines. The test holds its own shared_ptr,
// so the keys can be read after the handler is removed.
class CrashKeys final : public ICrashReportHandler {
public:
    std::map<std::string, std::string> keys;
    void Log(LogLevel, const std::string&) override {}
    void SetMetaData(const std::string& key, const std::string& value) override { keys[key] = value; }
    void Dispose() override {}
};

// --- Login ------------------------------------------------------------------

TEST_F(SessionTest, LoginAnswersEndTheSessionWithTheirException) {
    // The code is the server's answer and kind the login it answers; check is a predicate because
    // the exception types differ and some also carry a value.
    struct Case {
        http::LoginResponseCodeType code;
        AnyLoginType kind;
        std::function<bool(const std::exception_ptr&)> check;
    };
    // Matching the type is not enough here: four providers share one exception class, so the login
    // kind inside it must match too.
    auto social = [](AnyLoginType kind) {
        return [kind](const std::exception_ptr& e) {
            const auto* s = As<SocialAccountNotConnectedException>(e);
            return s && s->LoginType == kind;
        };
    };
    const std::vector<Case> cases = {
        {http::LoginResponseCodeType::PasswordIncorrect, AnyLoginType::LoginPassword,
         [](const std::exception_ptr& e) { return As<InvalidPasswordException>(e) != nullptr; }},
        {http::LoginResponseCodeType::FacebookNotExist, AnyLoginType::LoginFacebook, social(AnyLoginType::LoginFacebook)},
        {http::LoginResponseCodeType::SnapchatNotExist, AnyLoginType::LoginSnapchat, social(AnyLoginType::LoginSnapchat)},
        {http::LoginResponseCodeType::AppleIdNotExist, AnyLoginType::LoginApple, social(AnyLoginType::LoginApple)},
        {http::LoginResponseCodeType::GoogleIdNotExist, AnyLoginType::LoginGoogle, social(AnyLoginType::LoginGoogle)},
        {http::LoginResponseCodeType::PhoneNumberNotExist, AnyLoginType::LoginPhoneNumber,
         [](const std::exception_ptr& e) { return As<PhoneNumberNotConnectedException>(e) != nullptr; }},
        {http::LoginResponseCodeType::PhoneNumberInvalidCode, AnyLoginType::LoginPhoneNumber,
         [](const std::exception_ptr& e) { return As<PhoneNumberInvalidCodeException>(e) != nullptr; }},
        {http::LoginResponseCodeType::DeviceNotExist, AnyLoginType::LoginDeviceId,
         [](const std::exception_ptr& e) { return As<DeviceNotFoundException>(e) != nullptr; }},
        {static_cast<http::LoginResponseCodeType>(42), AnyLoginType::LoginDeviceId,
         [](const std::exception_ptr& e) { return As<DeviceNotFoundException>(e) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // One session runs through all the rows, so the record is emptied to make ends[0] the end
        // of this row.
        events = {};
        server->Enqueue(MainServer::Reply::FlatBuffer(LoginAnswer(c.code)));
        // For kinds other than password, Device() supplies an access token and the kind is then
        // overwritten. The token matters: a phone login without one is refused before any request,
        // as InvalidCredentialsSendNothing shows.
        LoginCredentials credentials = c.kind == AnyLoginType::LoginPassword ? Password() : Device();
        credentials.LoginType = c.kind;
        session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
        EXPECT_TRUE(c.check(events.ends[0].Exception)) << Describe(events.ends[0].Exception);
        EXPECT_EQ(session->State(), SessionState::Disconnected);
        EXPECT_TRUE(host->Upgrades().empty()) << "a failed login opens no socket";
    }
}

TEST_F(SessionTest, AnEmptyAnswerFailsByKind) {
    // With no code in the answer, the login kind alone picks the exception: password and device
    // logins get their specific ones, while Google gets a LoginException with no inner exception.
    const std::vector<std::pair<LoginCredentials, std::function<bool(const std::exception_ptr&)>>> cases = {
        {Password(), [](const std::exception_ptr& e) { return As<InvalidPasswordException>(e) != nullptr; }},
        {Device(), [](const std::exception_ptr& e) { return As<DeviceNotFoundException>(e) != nullptr; }},
        {[] {
             LoginCredentials c;
             c.LoginType = AnyLoginType::LoginGoogle;
             c.AccessToken = "google-token";
             return c;
         }(),
         [](const std::exception_ptr& e) {
             const auto* login = As<LoginException>(e);
             return login && !login->InnerException();
         }},
    };
    for (const auto& [credentials, check] : cases) {
        events = {};
        server->Enqueue(MainServer::Reply::EmptyOk());
        session->Connect(credentials);
        ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
        EXPECT_TRUE(check(events.ends[0].Exception)) << Describe(events.ends[0].Exception);
    }
}

TEST_F(SessionTest, AServerErrorAnswerIsMappedForTheLoginRequest) {
    server->Enqueue(MainServer::Reply::ErrorResponse("Nope"));
    session->Connect(Device());
    ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
    // The server's own error comes through as the exception itself, not inside a LoginException as
    // a 404 or a refused connection does. The request type is an optional, so it is asserted
    // before it is dereferenced.
    const auto* error = As<ServerErrorException>(events.ends[0].Exception);
    ASSERT_NE(error, nullptr) << Describe(events.ends[0].Exception);
    EXPECT_EQ(std::string(error->what()), "Nope");
    ASSERT_TRUE(error->RequestType().has_value());
    EXPECT_EQ(*error->RequestType(), std::type_index(typeid(http::LoginRequest)));
}

TEST_F(SessionTest, AFailedExchangeEndsTheSessionWithALoginFailureAroundIt) {
    // 404, a refused connection, and an answer that is no envelope at all.
    server->Enqueue(MainServer::Reply::Status(404));
    session->Connect(Device());
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 1; }));
    // The outer LoginException says that the login failed, its inner exception why; for the 404
    // that is an HttpException. A failure at this stage counts as an end, not as a lost
    // connection, so losses stays empty.
    const auto* login = As<LoginException>(events.ends[0].Exception);
    ASSERT_NE(login, nullptr);
    EXPECT_NE(As<HttpException>(login->InnerException()), nullptr);
    EXPECT_TRUE(events.losses.empty());

    RemoteEnvironment::Fields fields;
    // The HTTP address leads nowhere while the websocket one stays valid, so this failure can come
    // from the login alone. A refused connection shows up as ConnectionErrorException inside the
    // LoginException.
    fields.HttpUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/api";
    fields.WebSocketUrl = host->Url("/socket?");
    RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", fields));
    session->Connect(Device());
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 2; }));
    login = As<LoginException>(events.ends[1].Exception);
    ASSERT_NE(login, nullptr);
    EXPECT_NE(As<ConnectionErrorException>(login->InnerException()), nullptr) << Describe(events.ends[1].Exception);

    MainServer::Reply garbage;
    garbage.body = {1, 2, 3, 4, 5, 6, 7, 8};
    server->Enqueue(garbage);
    session->Connect(Device());
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 3; }));
    EXPECT_NE(As<LoginException>(events.ends[2].Exception), nullptr)
        << "an unreadable answer ends the attempt instead of leaving it Connecting";
    EXPECT_TRUE(events.losses.empty());
}

TEST_F(SessionTest, InvalidCredentialsSendNothing) {
    LoginCredentials phone;
    phone.LoginType = AnyLoginType::LoginPhoneNumber;
    // A phone login needs an access token. Without one the session still reports through its end
    // signal; the text is compared whole, down to the two spaces before the bracket.
    session->Connect(phone);
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 1; }));
    EXPECT_EQ(base::ExceptionMessage(events.ends[0].Exception),
              "Unsupported login type 'LoginPhoneNumber'  (hasAccessToken=False)");

    session->Connect(Password("ann", ""));
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 2; }));
    EXPECT_NE(As<InvalidPasswordException>(events.ends[1].Exception), nullptr);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(SessionTest, SessionCredentialsConnectWithoutHttp) {
    // These credentials already hold the user id and token, so the socket opens without a login.
    // The metadata event is what turns the open socket into Connected.
    session->Connect(LoginCredentials::Session("user-1", "tok-secret-1"));
    ASSERT_TRUE(RunUntil([&] { return !host->Upgrades().empty(); }));
    Push(SessionMetadataMessage(1));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(session->UserId(), "user-1");
}

TEST_F(SessionTest, ALoginKeepsTheDeviceIdAndSetsTheCrashKeys) {
    auto keys = std::make_shared<CrashKeys>();
    // The handler is added after Load and removed before Unload, so the manager is loaded for both
    // calls. It must be in place before Connect to see the keys being set.
    CrashManager::Load();
    CrashManager::AddHandler(keys);
    // The server's device id differs from the "device-1" that was sent, so the check below can
    // tell that the answer's id was stored.
    server->Enqueue(MainServer::Reply::FlatBuffer(
        LoginAnswer(http::LoginResponseCodeType::Success, "user-1", "tok-secret-1", "device-from-server")));
    session->Connect(Device());
    ASSERT_TRUE(RunUntil([&] { return !host->Upgrades().empty(); }));
    CrashManager::RemoveHandler(keys);
    CrashManager::Unload();
    EXPECT_EQ(Settings::DeviceId(), "device-from-server");
    EXPECT_EQ(keys->keys["environment"], "Production");
    EXPECT_EQ(keys->keys["api_version"], "131");
    EXPECT_FALSE(keys->keys["language"].empty());
    const auto request = server->Requests().at(0);
    EXPECT_EQ(request.contentKind, static_cast<std::uint8_t>(http::HTTPRequestContent::LoginRequest));
}

// --- Connection ---------------------------------------------------------------

TEST_F(SessionTest, TheSocketUrlCarriesItsParametersInOrder) {
    ConnectFully();
    const auto query = Query(host->Upgrades().at(0).target);
    EXPECT_EQ(query.find("userId=user-1&udid=tok-secret-1&locale="), 0u) << "the order starts with the user";
    const std::vector<std::string> order = {"userId=",        "&udid=",   "&locale=", "&version=",
                                            "&apiVersion=131", "&worldApiVersion=1.49.0", "&buildNumber=",
                                            "&appId=com.zk.quillmar", "&os=linux", "&installSource=release",
                                            "&vendorId=vendor-7"};
    // Each search starts where the last match ended, so a parameter that comes too early is not
    // found: "userId=" matches at 0 and moves at to 7, and "&udid=" is looked for from there. An
    // extra parameter between two listed ones would go unnoticed.
    std::size_t at = 0;
    for (const auto& part : order) {
        const auto found = query.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found + part.size();
    }
    EXPECT_EQ(query.find("&sequence="), std::string::npos) << "no sequence on a first connection";
}

TEST_F(SessionTest, UrlValuesArePercentEncodedAndAnEmptyVendorIdIsLeftOut) {
    ApplicationIdentity::SetVendorId("");
    session->Connect(LoginCredentials::Session("a b&c=d", "t/k?"));
    ASSERT_TRUE(RunUntil([&] { return !host->Upgrades().empty(); }));
    const auto query = Query(host->Upgrades().at(0).target);
    // Form encoding: a space becomes +, and & = / ? become %26 %3D %2F %3F, so these values can't
    // break up the query. The closing & in the expected text shows that the token ends there.
    EXPECT_EQ(query.find("userId=a+b%26c%3Dd&udid=t%2Fk%3F&"), 0u) << query;
    EXPECT_EQ(query.find("vendorId"), std::string::npos);
}

TEST_F(SessionTest, TheMetadataEventBeginsTheSession) {
    Settings::SetFirstUserLogin(true);
    ConnectFully();
    EXPECT_EQ(events.order, (std::vector<std::string>{"Metadata", "Begin"}));
    ASSERT_EQ(events.begins.size(), 1u);
    EXPECT_TRUE(events.begins[0].FirstSession);
    EXPECT_FALSE(Settings::FirstUserLogin()) << "the first-login mark is cleared";
    EXPECT_TRUE(log->Contains("Session.Login.LoginDeviceId"));
    EXPECT_TRUE(log->Contains("Session.Connecting"));
    EXPECT_TRUE(log->Contains("Session.Connected"));
}

TEST_F(SessionTest, AMalformedMetadataEventDisconnects) {
    ConnectByDevice();
    // The buffer itself is readable but lacks the room snapshot. That ends the session with a
    // ProtocolException instead of connecting it with part of the data.
    Push(SessionMetadataMessage(1, {}, /*withRoom=*/false));
    ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
    EXPECT_EQ(session->State(), SessionState::Disconnected);
    EXPECT_NE(As<ProtocolException>(events.ends[0].Exception), nullptr)
        << Describe(events.ends[0].Exception);
}

TEST_F(SessionTest, AnErrorBeforeTheFirstStateChangeEndsTheAttemptWhateverItsId) {
    ConnectByDevice();
    // The host's upgrade, which ConnectByDevice waits for, can come before the session sees its
    // own side open, so that is waited for separately.
    RunUntil([&] { return session->IsSocketConnected(); });
    Push(ErrorMessage("some-other-id", "Down", {.maintenance = true}, 1));
    ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }));
    EXPECT_NE(As<MaintenanceException>(events.ends[0].Exception), nullptr);
    // Ending the attempt must also take down its error handler, so that none is left behind for
    // the next one.
    EXPECT_EQ(session->ErrorHandlerCount(), 0u);
    EXPECT_TRUE(log->Contains("Session.Error: Error: Down  (logout=False  forcedUpdate=False  maintenance=True)"));
}

TEST_F(SessionTest, AFirstSocketThatCannotOpenIsALoss) {
    // Session credentials skip HTTP, so the closed port is met by the socket. In contrast to a
    // failed login, this is reported as a loss, with no end.
    UseEnvironment("ws://127.0.0.1:" + std::to_string(ClosedPort()) + "/socket?");
    session->Connect(LoginCredentials::Session("user-1", "tok-secret-1"));
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }));
    EXPECT_TRUE(events.ends.empty());
    EXPECT_NE(As<LostConnectionException>(events.losses[0].Exception), nullptr);
}

TEST_F(SessionTest, ASecondConnectTearsTheFirstSocketDown) {
    ConnectByDevice();
    ASSERT_TRUE(RunUntil([&] { return session->IsSocketConnected(); }));
    const auto first = session->Socket();
    session->Connect(LoginCredentials::Session("user-1", "tok-secret-1"));
    // Checked with no frames run in between: Connect has to close the old socket before it
    // returns. The handle was taken beforehand because the second Connect replaces the socket.
    EXPECT_FALSE(first->IsConnected());
    ASSERT_TRUE(RunUntil([&] { return host->Upgrades().size() == 2; }));
    Push(SessionMetadataMessage(1));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    EXPECT_TRUE(events.ends.empty()) << "the replaced attempt ends quietly";
}

TEST_F(SessionTest, UnloadStopsTheSession) {
    ConnectFully();
    // The log lines, the end signal and the state are all checked without running a frame, so
    // Unbind has to finish the stop before it returns.
    session->Unbind();
    EXPECT_TRUE(log->Contains("Session.Stop.AsyncCancelException:  background=False  pausedDuringDequeue=False"));
    EXPECT_TRUE(log->Contains("Session.Disconnected"));
    ASSERT_EQ(events.ends.size(), 1u);
    EXPECT_FALSE(events.ends[0].Background);
    EXPECT_EQ(session->State(), SessionState::Disconnected);
    session->Logout();
    session->Disconnect();
    EXPECT_EQ(events.ends.size(), 1u) << "a disconnected session does nothing more";
}

// --- Pump and keep-alive ----------------------------------------------------

TEST_F(SessionTest, KeepAlivesFollowTheIntervalButNotInTheBackground) {
    ConnectFully();
    Presence::SetCurrentRoomAddress(RoomAddress(std::string("club"), RoomAddressType::CodeName,
                                                fbs::room::RoomType::Quillmar, std::nullopt, std::string("inst-2"),
                                                std::nullopt, std::string("room-9")));
    Presence::SetLocalUser(true, true);
    // Keep the connection up: the server answers keep-alives.
    auto keepUp = [&] {
        // Eight rounds of about 100 ms each, some 0.8 s in all. Silence from the server would in
        // time count as a lost connection, as SilenceTimesTheConnectionOut shows. Sequence 0 does
        // no harm because server keep-alives aren't sequenced.
        for (int i = 0; i < 8; ++i) {
            Push(ServerKeepAliveMessage(0));
            RunFor(100ms);
        }
    };
    keepUp();
    const auto sent = Frames(ClientServiceType::Room).size();
    // A range, since frames and timers don't line up exactly from run to run.
    EXPECT_GE(sent, 2u);
    EXPECT_LE(sent, 4u);
    for (const auto& frame : Frames(ClientServiceType::Room))
        EXPECT_EQ(frame.tag, 3);

    ApplicationState::SetNativeState(NativeApplicationState::Background);
    keepUp();
    const auto inBackground = Frames(ClientServiceType::Room).size();
    // One more frame is allowed for a keep-alive already due when the state changes. If 3 were
    // sent, at most 4 may be counted here, and with 4 the forced phase must bring the total to 6
    // or more.
    EXPECT_LE(inBackground, sent + 1) << "none in the background";

    session->SetShouldForceKeepAlive([] { return true; });
    keepUp();
    EXPECT_GE(Frames(ClientServiceType::Room).size(), inBackground + 2) << "forced keep-alives go out";
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(SessionTest, ServerKeepAlivesAreNeitherDispatchedNorSequenced) {
    ConnectFully();
    int heard = 0;
    SignalDelegate<ServerMessage<socket::KeepAliveEvent>> listener(
        [&](const ServerMessage<socket::KeepAliveEvent>&) { ++heard; });
    Signal<>::AddListener(listener);
    // The keep-alives' 77 and 99 stand out from the profile message's 5, one sent before it and
    // one after, so a recorded keep-alive sequence would show in the last check.
    Push(ServerKeepAliveMessage(77));
    Push(ProfileResponseMessage("x", 5));
    RunUntil([&] { return session->LastKnownSequence() == 5u; });
    Push(ServerKeepAliveMessage(99));
    // Something that must not happen gives nothing to wait for, so frames are run for a fixed time
    // instead.
    RunFor(100ms);
    Signal<>::RemoveListener(listener);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(session->LastKnownSequence(), 5u);
}

TEST_F(SessionTest, SilenceTimesTheConnectionOut) {
    ConnectFully();
    // The host sends nothing after the metadata, so the wait is for the session's own timeout. The
    // outer exception says that the connection was lost; the inner one's message gives the cause.
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }, 3s));
    EXPECT_TRUE(log->Contains("Session.KeepAliveTimeout"));
    const auto* lost = As<LostConnectionException>(events.losses[0].Exception);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(base::ExceptionMessage(lost->InnerException()), "ERR_KEEPALIVE_TIMEOUT");
}

TEST_F(SessionTest, FramesLeftOnAClosedSocketAreHandledFirst) {
    ConnectFully();
    std::vector<std::string> seen;
    SignalDelegate<ServerMessage<socket::user::GetUserProfileResponse>> listener(
        [&](const ServerMessage<socket::user::GetUserProfileResponse>& m) {
            seen.emplace_back(m.Id.value_or(""));
        });
    Signal<>::AddListener(listener);
    SignalDelegate<SessionConnectionLost> onLost([&](const SessionConnectionLost&) { seen.emplace_back("lost"); });
    Signal<>::AddListener(onLost);
    Push(ProfileResponseMessage("a", 2));
    Push(ProfileResponseMessage("b", 3));
    // 1000 is the WebSocket code for a normal closure, so this is an orderly close right behind
    // two frames that may still be queued. Even so it counts as a loss, with ERR_DISCONNECTED as
    // the inner cause.
    host->Close(1000);
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }, 3s));
    Signal<>::RemoveListener(listener);
    Signal<>::RemoveListener(onLost);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "lost"}));
    const auto* lost = As<LostConnectionException>(events.losses[0].Exception);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(base::ExceptionMessage(lost->InnerException()), "ERR_DISCONNECTED");
}

TEST_F(SessionTest, AListenerThatThrowsDoesNotStopTheNextMessage) {
    ConnectFully();
    std::vector<std::string> seen;
    SignalDelegate<ServerMessage<socket::user::GetUserProfileResponse>> listener(
        [&](const ServerMessage<socket::user::GetUserProfileResponse>& m) {
            seen.emplace_back(m.Id.value_or(""));
            // Fails on the first message alone, so the second shows that the exception cost
            // neither the next delivery nor the connection.
            if (seen.size() == 1)
                throw base::InvalidOperationException("listener failed");
        });
    Signal<>::AddListener(listener);
    Push(ProfileResponseMessage("a", 2));
    Push(ProfileResponseMessage("b", 3));
    RunUntil([&] { return seen.size() == 2; });
    Signal<>::RemoveListener(listener);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(session->State(), SessionState::Connected);
}

// A room event of the room the user is in (which has no instance id).
std::vector<std::uint8_t> AvatarJoinedMessage(std::uint32_t sequence) {
    namespace room = fbs::networking::socket::room;
    // Room content lies in a union of its own, marked by the envelope type IsoRoom. The event
    // table is created before the content builder opens, and Union() drops its type, so
    // content_type has to name the same table.
    flatbuffers::FlatBufferBuilder fbb;
    const auto joined = room::CreateAvatarJoinedEvent(fbb);
    room::iso::ServerContentBuilder content(fbb);
    content.add_content_type(room::iso::AnyServerContent::room_AvatarJoinedEvent);
    content.add_content(joined.Union());
    fbb.Finish(content.Finish());
    return Envelope(socket::ServerServiceType::IsoRoom, Bytes(fbb), std::nullopt, sequence);
}

bool InARoomWithoutInstance(std::optional<std::string_view>& instanceId) {
    // True with an empty id means: in a room, but one without an instance. The reset clears
    // whatever the caller had there.
    instanceId.reset();
    return true;
}

TEST_F(SessionTest, HeldRoomEventsFollowTheOthersOnceResumed) {
    // Set before connecting, so that it is in place before a room event arrives. The hook belongs
    // to the class, not to the fixture, so it is set back to null at the end or it would reach
    // later tests in the same process.
    ServerMessageDispatcher::SetCurrentRoomHook(&InARoomWithoutInstance);
    ConnectFully();
    std::vector<std::string> seen;
    SignalDelegate<ServerMessage<fbs::networking::socket::room::AvatarJoinedEvent>> onJoined(
        [&](const auto&) { seen.emplace_back("joined"); });
    SignalDelegate<ServerMessage<socket::user::GetUserProfileResponse>> onProfile(
        [&](const ServerMessage<socket::user::GetUserProfileResponse>& m) { seen.emplace_back(m.Id.value_or("")); });
    Signal<>::AddListener(onJoined);
    Signal<>::AddListener(onProfile);
    session->PauseRoomEvents();
    Push(AvatarJoinedMessage(2));
    Push(ProfileResponseMessage("a", 3));
    // The sequence moves on to 3 although event 2 is still held back, so it doesn't tell whether
    // the room event was delivered. The extra 100 ms give a wrongly released event time to show
    // up.
    ASSERT_TRUE(RunUntil([&] { return session->LastKnownSequence() == 3u; }));
    RunFor(100ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"a"})) << "the room event waits";
    // "b" arrives while the event still waits, so "joined" in last place shows that held events
    // come after those dispatched meanwhile.
    Push(ProfileResponseMessage("b", 4));
    ASSERT_TRUE(RunUntil([&] { return session->LastKnownSequence() == 4u; }));
    session->ResumeRoomEvents();
    RunUntil([&] { return seen.size() == 3; });
    Signal<>::RemoveListener(onJoined);
    Signal<>::RemoveListener(onProfile);
    ServerMessageDispatcher::SetCurrentRoomHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "joined"}));
}

TEST_F(SessionTest, ServerTextIsLoggedWithControlCharactersEscaped) {
    ConnectFully();
    // Written raw, the newline would start what looks like a real Session.Connected line, and the
    // escape sequence clears the screen in a terminal. Both must come out as visible text, \n and
    // \x1b.
    Push(ErrorMessage("x", "line\nSession.Connected\x1b[2J", {}, 2));
    RunUntil([&] { return log->Contains("Session.Error: Error: line"); });
    EXPECT_TRUE(log->Contains("Session.Error: Error: line\\nSession.Connected\\x1b[2J  (logout=False"));
    for (const auto& line : log->Lines())
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

// --- Loss and restoration -----------------------------------------------------

TEST_F(SessionTest, AShortLossIsRestoredWithTheLastSequence) {
    ConnectFully();
    Push(ProfileResponseMessage("a", 41));
    ASSERT_TRUE(RunUntil([&] { return session->LastKnownSequence() == 41u; }));
    host->Drop();
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }, 3s));
    EXPECT_EQ(session->State(), SessionState::Disconnected);
    // Taken after the loss, so that a higher count later can be put down to the restored
    // connection.
    const auto roomFramesBefore = Frames(ClientServiceType::Room).size();

    session->Reconnect();
    EXPECT_TRUE(log->Contains("Session.Reconnect"));
    ASSERT_TRUE(RunUntil([&] { return host->Upgrades().size() == 2; }));
    EXPECT_NE(Query(host->Upgrades()[1].target).find("&sequence=41"), std::string::npos);
    EXPECT_EQ(server->Requests().size(), 1u) << "the stored credentials need no login";
    RunUntil([&] { return session->IsSocketConnected(); });
    // No metadata follows: restored=true alone takes the session back to Connected, and the
    // restoration signal carries the loss it makes good.
    Push(ConnectionInfoMessage(true, 42));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    ASSERT_EQ(events.restorations.size(), 1u);
    EXPECT_NE(events.restorations[0].LostConnection.Exception, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Frames(ClientServiceType::Room).size() > roomFramesBefore; }, 200ms))
        << "a keep-alive at once";
    EXPECT_TRUE(events.ends.empty());
}

TEST_F(SessionTest, ANewSessionAfterALossEndsTheOldOneFirst) {
    ConnectFully();
    host->Drop();
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }, 3s));
    // Drops the first session's entries, so that the list begins with what the reconnect brings.
    events.order.clear();
    session->Reconnect();
    ASSERT_TRUE(RunUntil([&] { return host->Upgrades().size() == 2; }));
    RunUntil([&] { return session->IsSocketConnected(); });
    // With false the old session is not taken up again. It is ended first, marked as a failed
    // restore, and the metadata then begins a new one.
    Push(ConnectionInfoMessage(false, 2));
    Push(SessionMetadataMessage(3));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    EXPECT_EQ(events.order, (std::vector<std::string>{"End", "Metadata", "Begin"}));
    ASSERT_EQ(events.ends.size(), 1u);
    EXPECT_TRUE(events.ends[0].IsFailedAutoRestore);
}

TEST_F(SessionTest, TheRestorationWindowCountsFromTheFirstLoss) {
    // The second failure 3 s after the first is still a loss; one at 6 s
    // ends the session.
    ConnectFully();
    host->Drop();
    ASSERT_TRUE(RunUntil([&] { return events.losses.size() == 1; }, 3s));
    UseEnvironment("ws://127.0.0.1:" + std::to_string(ClosedPort()) + "/socket?");
    // Reconnect keeps the session's environment; a new Connect takes the
    // current one, as the app shell does after a loss.
    clockOffset = std::chrono::seconds(3);
    session->Connect(LoginCredentials::Session("user-1", "tok-secret-1"));
    ASSERT_TRUE(RunUntil([&] { return events.losses.size() == 2; }));
    EXPECT_TRUE(events.ends.empty());
    clockOffset = std::chrono::seconds(6);
    // This attempt is 6 s after the first loss but 3 s after the second. Were the window counted
    // from the latest loss, it would be a loss again, as the earlier attempt at 3 s was; the end
    // shows that it isn't. The closed port makes both attempts fail.
    session->Connect(LoginCredentials::Session("user-1", "tok-secret-1"));
    ASSERT_TRUE(RunUntil([&] { return events.ends.size() == 1; }));
    EXPECT_EQ(events.losses.size(), 2u);
    EXPECT_FALSE(events.ends[0].IsFailedAutoRestore);
}

TEST_F(SessionTest, ALossWhilePausedEndsTheSessionInTheBackground) {
    ConnectFully();
    // Paused before the drop, so the session is already paused when the broken connection is
    // noticed. Instead of a loss that could be restored, it then ends at once with Background set.
    ApplicationState::SetPaused(true);
    host->Drop();
    ASSERT_TRUE(RunUntil([&] { return !events.ends.empty(); }, 3s));
    EXPECT_TRUE(events.losses.empty());
    EXPECT_TRUE(events.ends[0].Background);
    EXPECT_NE(As<ConnectionException>(events.ends[0].Exception), nullptr);
}

}  // namespace
}  // namespace ql::test
