/*
 * Builds a whole client around real loopback servers for each test and takes it apart again.
 * Logins go over HTTP to the main server, while the socket leads to a plain host unless a test
 * points the environment elsewhere. Signals from the session are recorded in events, both by kind
 * and in their common order. Nothing moves unless the engine is stepped, so tests act, run frames
 * until a condition holds, and then look at the records or at the frames the host received.
 */
#include "tests/net/SessionTestSupport.h"

#include <thread>

#include "protocol/Room_generated.h"

namespace ql::test {

using namespace std::chrono_literals;

namespace sessiontest {

ClientFrame ReadClientFrame(const std::vector<std::uint8_t>& bytes) {
    ClientFrame frame;
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    // Checked before reading, as the accessors do not check bounds themselves; bytes that fail
    // give a default frame. The null means that no file identifier is asked for.
    if (!verifier.VerifyBuffer<socket::ClientMessage>(nullptr))
        return frame;
    const auto* message = flatbuffers::GetRoot<socket::ClientMessage>(bytes.data());
    frame.id = message->id() ? message->id()->str() : std::string();
    frame.type = message->type();
    if (const auto* payload = message->payload(); payload && payload->size() > 0) {
        // Every service's ClientContent keeps its union tag in slot 0.
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(payload->data());
        // GetField takes an offset into the vtable, which begins with two 16-bit sizes: slot n
        // sits at 4 + 2 * n, so slot 0 is at 4 and slot 1 would be at 6. An absent field reads as
        // 0.
        frame.tag = table->GetField<std::uint8_t>(4, 0);
    }
    return frame;
}

}  // namespace sessiontest

void SessionTest::SetUp() {
    log = std::make_unique<SecretLogRecorder>();
    log->Watch("tok-secret-1");
    log->Watch("pass-secret-1");
    server = std::make_unique<MainServer>(std::chrono::seconds(60));
    host = std::make_unique<WebSocketHost>();
    CredentialStorage::SetCurrent(std::make_shared<FileCredentialStore>(dir.Path() / "credentials.json"));
    engine = std::make_unique<engine::Engine>();
    Async::Load();
    ApplicationIdentity::SetVendorId("vendor-7");
    ApplicationState::SetPaused(false);
    ApplicationState::SetNativeState(NativeApplicationState::Active);
    Presence::Reset();
    // Lookups cache the first module found; each test binds its own.
    ModuleInjector::ResetForTests();
    // TearDown unbinds these modules in the reverse order, the session first and the core last.
    core = Bind<CoreModule>();
    settings = Bind<Settings>();
    http = Bind<HttpManager>();
    http->SetTimeout(1s);
    session = Bind<Session>();
    session->SetKeepAliveInterval(300ms);
    session->SetKeepAliveTimeout(500ms);
    session->SetRequestTimeout(1s);
    // The offset is read on each call, so a test can shift the session's time while it runs.
    session->SetClock([this] { return std::chrono::system_clock::now() + clockOffset; });
    UseEnvironment(host->Url("/socket?"));

    // The delegates are members so that TearDown can remove the same ones. Each adds its name to
    // the shared order list, which shows how signals of different types followed one another.
    _onEnd = SignalDelegate<SessionEnd>([this](const SessionEnd& s) {
        events.order.push_back("End");
        events.ends.push_back(s);
    });
    _onLost = SignalDelegate<SessionConnectionLost>([this](const SessionConnectionLost& s) {
        events.order.push_back("Lost");
        events.losses.push_back(s);
    });
    _onRestored = SignalDelegate<SessionConnectionRestored>([this](const SessionConnectionRestored& s) {
        events.order.push_back("Restored");
        events.restorations.push_back(s);
    });
    _onBegin = SignalDelegate<SessionBegin>([this](const SessionBegin& s) {
        events.order.push_back("Begin");
        events.begins.push_back(s);
    });
    _onMetadata = SignalDelegate<SessionMetadata>([this](const SessionMetadata&) {
        events.order.push_back("Metadata");
        ++events.metadata;
    });
    Signal<>::AddListener(_onEnd);
    Signal<>::AddListener(_onLost);
    Signal<>::AddListener(_onRestored);
    Signal<>::AddListener(_onBegin);
    Signal<>::AddListener(_onMetadata);
}

void SessionTest::TearDown() {
    // Goes first, while the listeners, the engine and both servers still exist for what the
    // session does on its way out.
    session->Unbind();
    // The reader may still post its last disconnect; let it land.
    Step(3);
    Signal<>::RemoveListener(_onEnd);
    Signal<>::RemoveListener(_onLost);
    Signal<>::RemoveListener(_onRestored);
    Signal<>::RemoveListener(_onBegin);
    Signal<>::RemoveListener(_onMetadata);
    http->Unbind();
    settings->Unbind();
    core->Unbind();
    Async::Unload();
    engine.reset();
    host.reset();
    server.reset();
    RemoteEnvironment::SetCurrent(nullptr);
    ApplicationIdentity::SetVendorId(std::nullopt);
    ApplicationState::SetPaused(false);
    Presence::Reset();
    CredentialStorage::SetCurrent(nullptr);
    ModuleInjector::ResetForTests();
    // Checked last, so that lines logged during the shutdown count too.
    for (const auto& line : log->Violations())
        ADD_FAILURE() << "a secret reached the log: " << line.substr(0, 200);
    log.reset();
}

// The HTTP address is taken from the server, which must exist by now; callers choose just where
// the socket leads.
void SessionTest::UseEnvironment(const std::string& socketUrl) {
    RemoteEnvironment::Fields fields;
    fields.HttpUrl = server->HttpUrl();
    fields.WebSocketUrl = socketUrl;
    RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Production", std::move(fields)));
}

bool SessionTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return engine->RunUntil(done, 10000000, limit, 1.0f / 60, 1ms);
}

void SessionTest::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine->Step();
}

// Runs frames instead of sleeping, so callbacks and timeouts go on meanwhile. The limit lies 5 s
// beyond the goal (100 ms gets 5100 ms), so the clock check should end the run and not the limit.
void SessionTest::RunFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    RunUntil([end] { return std::chrono::steady_clock::now() >= end; }, time + 5s);
}

// The login answer is queued before Connect asks for it. On return the host has seen the upgrade,
// but the session is not Connected yet, as no metadata has been pushed.
void SessionTest::ConnectByDevice() {
    server->Enqueue(MainServer::Reply::FlatBuffer(
        sessiontest::LoginAnswer(fbs::networking::http::LoginResponseCodeType::Success)));
    LoginCredentials credentials;
    credentials.LoginType = AnyLoginType::LoginDeviceId;
    credentials.AccessToken = "device-1";
    session->Connect(credentials);
    ASSERT_TRUE(RunUntil([&] { return !host->Upgrades().empty(); }));
}

// The host may see the upgrade before the session knows its socket is open, hence the second wait
// before the push. The metadata uses up sequence 1.
void SessionTest::ConnectFully() {
    ConnectByDevice();
    RunUntil([&] { return session->IsSocketConnected(); });
    Push(sessiontest::SessionMetadataMessage(1));
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
}

// Parses the host's messages on each call and keeps those of one service, in the order the host
// lists them.
std::vector<sessiontest::ClientFrame> SessionTest::Frames(fbs::networking::socket::ClientServiceType type) const {
    std::vector<sessiontest::ClientFrame> frames;
    for (const auto& message : host->Received()) {
        auto frame = sessiontest::ReadClientFrame(message.data);
        if (frame.type == type)
            frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace ql::test
