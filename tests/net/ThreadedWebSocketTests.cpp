/*
 * Runs the threaded websocket against a loopback host that can answer, refuse, stall, drop or
 * close as each test asks. A test connects once, exchanges messages through Write and TryRead, and
 * then compares the socket's state, close code and diagnostics with what the host recorded. Since
 * the socket works on its own thread, results are polled with a deadline or awaited on the host
 * before they are checked. Address parsing, diagnostics and network reachability are tested as
 * well; these rest on process-wide settings that the tests change and put back.
 */
#include "net/ThreadedWebSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "app/networking/ConnectionErrorException.h"
#include "app/networking/ConnectionNotFoundException.h"
#include "base/Task.h"
#include "core/async/Async.h"
#include "core/modules/Module.h"
#include "core/modules/ModuleInjector.h"
#include "core/modules/ModuleInterfaces.h"
#include "engine/Debug.h"
#include "engine/NetworkReachability.h"
#include "net/NetworkReachabilityProvider.h"
#include "net/RemoteEnvironment.h"
#include "platform/INativePluginManager.h"
#include "tests/support/MainThreadPump.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WebSocketHost.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
using test::WebSocketHost;
using Bytes = std::vector<std::uint8_t>;

// The same size and seed give the same bytes on each call, so a test can send a message and later
// build the expected one again instead of keeping it.
Bytes RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The predicate runs on the calling thread and is tried before the clock is looked at, so it gets
// at least one chance even with a tiny timeout.
template <class P>
bool Eventually(P predicate, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Uses EXPECT because an ASSERT cannot return from a function that yields a value. A connect that
// unexpectedly succeeds is thus reported here, and the caller still gets whatever the task holds.
std::exception_ptr ConnectFailure(ThreadedWebSocket& socket) {
    auto task = socket.ConnectAsync();
    EXPECT_TRUE(task.Wait(10s));
    EXPECT_TRUE(task.IsFaulted());
    return task.Exception();
}

// An ASSERT failing in here leaves only this helper; the calling test carries on with its next
// line.
void Connect(ThreadedWebSocket& socket) {
    auto task = socket.ConnectAsync();
    ASSERT_TRUE(task.Wait(10s));
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << base::ExceptionMessage(task.Exception());
    ASSERT_TRUE(socket.IsConnected());
}

// An empty optional means that nothing came in time, which keeps a timeout apart from a message
// without bytes.
std::optional<Bytes> ReadWithin(ThreadedWebSocket& socket, std::chrono::milliseconds timeout = 5s) {
    Bytes bytes;
    if (!Eventually([&] { return socket.TryRead(bytes); }, timeout))
        return std::nullopt;
    return bytes;
}

// Finds the type by rethrowing, so derived exceptions match as well. The error must hold an
// exception, and the pointer returned refers into it: callers keep the exception_ptr in a variable
// for as long as they read the message or diagnostics.
template <class E>
const E* As(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

// Keeps the lines logged (exceptions included) while it lives.
class LogLines {
public:
    LogLines()
        : _sink(engine::Debug::AddSink([this](engine::LogType, const std::string& line) { Add(line); })) {}
    ~LogLines() { engine::Debug::RemoveSink(_sink); }

    // Lines can be added from the socket's thread while the test searches, so both sides take the
    // mutex.
    bool Contains(const std::string& text) const {
        std::lock_guard lock(_mutex);
        for (const auto& line : _lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    void Add(std::string line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::move(line));
    }

    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    // Declared after the mutex and the lines, so both are constructed before the sink is
    // registered and the first line can arrive.
    int _sink;
};

// An unused loopback port: bound, then released.
std::uint16_t RefusingPort() {
    WebSocketHost host;
    return host.Port();
}

// Reachability is one engine-wide value. The old one is read before the new one is set and returns
// with the destructor, so nested scopes unwind correctly.
class ReachabilityScope {
public:
    explicit ReachabilityScope(engine::NetworkReachability value)
        : _previous(engine::Network::InternetReachability()) {
        engine::Network::SetInternetReachability(value);
    }
    ~ReachabilityScope() { engine::Network::SetInternetReachability(_previous); }

private:
    engine::NetworkReachability _previous;
};

TEST(WebSocketAddress, SchemesOtherThanWsAreRefusedWithTheirName) {
    for (const char* url : {"http://127.0.0.1/socket", "https://host/x", "ftp://host"}) {
        try {
            ThreadedWebSocket socket(url, true);
            ADD_FAILURE() << url;
        } catch (const base::ArgumentException& e) {
            const std::string scheme = std::string(url).substr(0, std::string(url).find(':'));
            EXPECT_EQ(e.Message(), "Unsupported protocol: " + scheme);
        }
    }
    // These are malformed rather than unsupported, hence the other exception type: no scheme at
    // all, a port above 65535, and no host.
    EXPECT_THROW(ThreadedWebSocket("127.0.0.1:80/socket", false), base::FormatException);
    EXPECT_THROW(ThreadedWebSocket("ws://127.0.0.1:99999/", false), base::FormatException);
    EXPECT_THROW(ThreadedWebSocket("ws://:80/", false), base::FormatException);
}

TEST(WebSocketAddress, AbsoluteUriDropsTheDefaultPortAndLowersSchemeAndHost) {
    struct Case {
        const char* url;
        const char* absolute;
        std::uint16_t port;
        const char* target;
    };
    // Scheme and host are lowered while path and query keep their case. Port 443 is dropped for
    // wss, where it is the default, but kept for ws. A fragment disappears from both address and
    // target, an IPv6 host is printed without brackets, and an empty path becomes "/" even in
    // front of a query.
    const Case cases[] = {
        {"WS://Main.Example.Test/Socket?a=1", "ws://main.example.test/Socket?a=1", 80, "/Socket?a=1"},
        {"wss://main.example.test:443", "wss://main.example.test/", 443, "/"},
        {"wss://main.example.test:8443/s", "wss://main.example.test:8443/s", 8443, "/s"},
        {"ws://127.0.0.1:443/x#frag", "ws://127.0.0.1:443/x", 443, "/x"},
        {"ws://[::1]:9000/", "ws://::1:9000/", 9000, "/"},
        {"ws://host?x=1", "ws://host/?x=1", 80, "/?x=1"},
    };
    for (const auto& c : cases) {
        const auto address = WebSocket::ParseUrl(c.url);
        EXPECT_EQ(address.AbsoluteUri(), c.absolute) << c.url;
        EXPECT_EQ(address.Port, c.port) << c.url;
        EXPECT_EQ(address.Target, c.target) << c.url;
    }
}

TEST(WebSocketDiagnostics, TypeFollowsTheCurrentEnvironmentAndTheWorldHost) {
    const auto previous = RemoteEnvironment::Current();
    RemoteEnvironment::Fields fields;
    fields.WebSocketUrl = "wss://main.example.test/socket";
    RemoteEnvironment::SetCurrent(RemoteEnvironment::Create("Test", fields));
    WebSocket::SetWorldServerHost("game.example.test");

    struct Case {
        const char* url;
        WebSocketType type;
    };
    // A session address has to agree in scheme, host and path; the query and the case of the host
    // do not count. For the world type a host below the configured one is enough, as with eu1 on
    // port 7000.
    const Case cases[] = {
        {"wss://main.example.test/socket?userId=1&token=2", WebSocketType::Session},
        {"wss://MAIN.example.test/socket", WebSocketType::Session},
        {"wss://main.example.test/other", WebSocketType::Unknown},
        {"ws://main.example.test/socket", WebSocketType::Unknown},
        {"wss://eu1.game.example.test:7000/room", WebSocketType::World},
        {"wss://elsewhere.test/", WebSocketType::Unknown},
    };
    for (const auto& c : cases) {
        // These sockets are never connected, so no network is needed and the close code, error and
        // connect time must still be blank.
        ThreadedWebSocket socket(c.url, false);
        const auto diagnostics = WebSocket::Diagnostics(&socket);
        EXPECT_EQ(diagnostics.SocketType, static_cast<int>(c.type)) << c.url;
        EXPECT_EQ(diagnostics.CloseCode, 0);
        EXPECT_FALSE(diagnostics.SocketError);
        EXPECT_FALSE(diagnostics.ConnectedAt);
    }
    // A null socket is a valid argument and yields blank diagnostics of unknown type.
    const auto none = WebSocket::Diagnostics(nullptr);
    EXPECT_EQ(none.SocketType, static_cast<int>(WebSocketType::Unknown));
    EXPECT_EQ(none.CloseCode, 0);
    EXPECT_FALSE(none.DisconnectedAt);

    WebSocket::SetWorldServerHost("");
    // The current environment is shared by the whole process, so the one found at the start is put
    // back for later tests.
    RemoteEnvironment::SetCurrent(previous);
}

TEST(NetworkReachability, EngineStateAnswersWithoutANativeBridge) {
    const std::pair<engine::NetworkReachability, bool> cases[] = {
        {engine::NetworkReachability::NotReachable, false},
        {engine::NetworkReachability::ReachableViaCarrierDataNetwork, true},
        {engine::NetworkReachability::ReachableViaLocalAreaNetwork, true},
    };
    for (const auto& [state, reachable] : cases) {
        ReachabilityScope scope(state);
        EXPECT_EQ(NetworkReachabilityProvider::IsNetworkReachable(), reachable);
        EXPECT_EQ(WebSocket::Diagnostics(nullptr).IsNetworkReachable, reachable);
    }
}

// The bridge of a platform that reports reachability, answering as told.
class ReachabilityBridge final : public Module<ReachabilityBridge>,
                                 public IModule,
                                 public INativePluginManager {
public:
    using Interfaces = ModuleInterfaces<INativePluginManager>;
    // Both start as false, so a newly registered bridge does not track and leaves the answer to
    // the engine.
    std::atomic<bool> tracks{false};
    std::atomic<bool> reachable{false};

    bool TracksNetworkReachability() const override { return tracks; }
    bool IsNetworkReachable() const override {
        // Throwing here makes the order of calls testable: a provider that asked for reachability
        // before checking that it is tracked would fail the test with this exception.
        if (!tracks)
            throw base::InvalidOperationException(
                "Attempted to check if network is reachable when network reachability is not being tracked.");
        return reachable;
    }

private:
    base::Task<> LoadAsync(std::shared_ptr<AsyncContext>) override { return base::Task<>::CompletedTask(); }
    void Unload() override {}
};

TEST(NetworkReachability, ATrackingNativeBridgeAnswersBeforeTheEngine) {
    ReachabilityScope engineOnline(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Modules found earlier are cached by type, so the injector is cleared before the bridge is
    // registered.
    ModuleInjector::ResetForTests();
    auto bridge = std::make_shared<ReachabilityBridge>();
    ModuleInjector::RegisterModule(bridge);
    // Not tracking: the engine's state answers and the bridge is not asked.
    EXPECT_TRUE(NetworkReachabilityProvider::IsNetworkReachable());
    bridge->tracks = true;
    // The engine still says online while the bridge now tracks and says unreachable, so false can
    // only come from the bridge.
    EXPECT_FALSE(NetworkReachabilityProvider::IsNetworkReachable());
    bridge->reachable = true;
    EXPECT_TRUE(NetworkReachabilityProvider::IsNetworkReachable());
    {
        // The reverse disagreement: the engine is offline and the bridge still says reachable, so
        // true again comes from the bridge.
        ReachabilityScope engineOffline(engine::NetworkReachability::NotReachable);
        EXPECT_TRUE(NetworkReachabilityProvider::IsNetworkReachable());
    }
    // A found module stays cached for its type; only a reset forgets it.
    ModuleInjector::ResetForTests();
    // The forgotten bridge was last answering true. Setting the engine offline makes the two
    // differ, so false shows that the engine answers again.
    ReachabilityScope engineOffline(engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(NetworkReachabilityProvider::IsNetworkReachable());
}

TEST(ThreadedWebSocket, GzipMessageInManyFramesArrivesOnceWhole) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), true);
    Connect(socket);
    // Random bytes do not compress: the gzip message is about 100 KB too.
    const Bytes original = RandomBytes(100 * 1024);
    // Guards the premise of the test: more than 100 KB cut into frames of 1024 bytes needs at
    // least 101 frames.
    ASSERT_GT(WebSocketHost::Gzip(original).size(), 100u * 1024);
    host.SendGzip(original, 1024);

    const auto message = ReadWithin(socket);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, original);
    Bytes more;
    // Gives a second copy or a leftover piece time to turn up before the queue is found empty.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(socket.TryRead(more));
    EXPECT_TRUE(more.empty());
    EXPECT_TRUE(socket.IsConnected());
}

TEST(ThreadedWebSocket, MessagesAreDeliveredInOrderTextFramesAlike) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), false);
    Connect(socket);
    host.Send({1, 2, 3});
    host.SendText("text frame");
    // At 777 bytes a frame, 10000 bytes take 13 frames, the last holding 676. A fragmented message
    // must not overtake or merge with the whole ones before it.
    host.Send(RandomBytes(10000), 777);

    EXPECT_EQ(ReadWithin(socket), Bytes({1, 2, 3}));
    EXPECT_EQ(ReadWithin(socket), Bytes({'t', 'e', 'x', 't', ' ', 'f', 'r', 'a', 'm', 'e'}));
    EXPECT_EQ(ReadWithin(socket), RandomBytes(10000));
}

TEST(ThreadedWebSocket, UpgradeAsksForGzipOnlyWhenItIsOn) {
    for (const bool gzip : {true, false}) {
        // A new host for each pass, so the first recorded upgrade belongs to this pass's socket.
        WebSocketHost host;
        ThreadedWebSocket socket(host.Url("/socket?userId=1&token=abc"), gzip);
        Connect(socket);
        ASSERT_TRUE(host.WaitForUpgrades(1));
        const auto upgrade = host.Upgrades().front();
        EXPECT_EQ(upgrade.target, "/socket?userId=1&token=abc");
        if (gzip)
            EXPECT_EQ(upgrade.Header("Accept-Encoding"), "gzip");
        else
            EXPECT_FALSE(upgrade.Header("Accept-Encoding"));
        // The port is not the default for ws, so it has to be part of the Host header.
        EXPECT_EQ(upgrade.Header("Host"), "127.0.0.1:" + std::to_string(host.Port()));
        EXPECT_TRUE(socket.ConnectedAt());
    }
}

TEST(ThreadedWebSocket, DataThatIsNotGzipEndsReadingClosesAndLogs) {
    // Constructed before the socket and therefore destroyed after it, so lines the socket logs
    // while closing are still caught.
    LogLines log;
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), true);
    Connect(socket);
    host.Send({'p', 'l', 'a', 'i', 'n'});

    // The local state may change before the close frame reaches the host, so the two are waited
    // for separately.
    ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
    ASSERT_TRUE(host.WaitForClientClose());
    EXPECT_EQ(host.ClientCloseCode(), 1000);
    EXPECT_TRUE(log.Contains("not valid gzip"));
    Bytes bytes;
    // Bytes that failed to inflate are not handed over as a message.
    EXPECT_FALSE(socket.TryRead(bytes));
    EXPECT_TRUE(socket.DisconnectedAt());
}

TEST(ThreadedWebSocket, PeerCloseStatusIsReportedAndKeptByALaterClose) {
    // 4000 has no name of its own in the enum and is therefore reported as Undefined.
    const std::pair<std::uint16_t, WebSocketCloseCode> cases[] = {
        {4000, WebSocketCloseCode::Undefined},
        {1001, WebSocketCloseCode::Away},
        {1000, WebSocketCloseCode::Normal},
        {1011, WebSocketCloseCode::ServerError},
    };
    for (const auto& [status, expected] : cases) {
        WebSocketHost host;
        ThreadedWebSocket socket(host.Url(), true);
        Connect(socket);
        host.Close(status);
        ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); })) << status;
        EXPECT_EQ(socket.CloseCode(), expected) << status;
        EXPECT_FALSE(socket.SocketError()) << status;
        // The peer closed first, so this call must not replace its code. The cases other than 1000
        // are the ones that prove it, since there the two codes differ.
        socket.Close(WebSocketCloseCode::Normal);
        EXPECT_EQ(socket.CloseCode(), expected) << status;
        EXPECT_EQ(WebSocket::Diagnostics(&socket).CloseCode, static_cast<int>(expected));
    }
}

TEST(ThreadedWebSocket, DropWithoutCloseFrameReadsAsAwayClosedPrematurely) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), true);
    Connect(socket);
    host.Drop();
    ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
    // No close frame arrived, so the code is one the client supplies itself. The socket error is
    // what separates a drop from a peer that really sent 1001.
    EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::Away);
    EXPECT_EQ(socket.SocketError(), WebSocketError::ConnectionClosedPrematurely);
    EXPECT_TRUE(socket.DisconnectedAt());
    const auto diagnostics = WebSocket::Diagnostics(&socket);
    // Diagnostics carry plain integers: 8 is ConnectionClosedPrematurely and 1001 is Away.
    EXPECT_EQ(diagnostics.SocketError, 8);
    EXPECT_EQ(diagnostics.CloseCode, 1001);
    EXPECT_TRUE(diagnostics.ConnectedAt);
}

TEST(ThreadedWebSocket, WritesLeaveOnePerPassInOrder) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), true);
    Connect(socket);
    // Each message holds its index and three times that, for example 9 and 27, so both a swapped
    // order and a damaged payload would show.
    for (std::uint8_t i = 0; i < 10; ++i)
        socket.Write({i, static_cast<std::uint8_t>(i * 3)});

    ASSERT_TRUE(host.WaitForReceived(10));
    const auto received = host.Received();
    ASSERT_EQ(received.size(), 10u);
    for (std::uint8_t i = 0; i < 10; ++i) {
        EXPECT_EQ(received[i].data, Bytes({i, static_cast<std::uint8_t>(i * 3)}));
        EXPECT_TRUE(received[i].binary);
    }
    // The host's reader on a loaded machine can take two messages in one
    // wake-up, so single gaps may shrink; what the pace fixes is the span:
    // nine gaps of at least 9 ms each.
    EXPECT_GE(received.back().arrival - received.front().arrival, 81ms);
}

TEST(ThreadedWebSocket, EmptyAndDisconnectedWritesQueueNothing) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), false);
    // Written before connecting, so it must be dropped rather than kept and sent once the
    // connection stands.
    socket.Write({9, 9});
    Connect(socket);
    socket.Write({});
    socket.Write({1});
    // Waiting for the host to have this message keeps the close below from overtaking it.
    ASSERT_TRUE(host.WaitForReceived(1));
    socket.Close(WebSocketCloseCode::Normal);
    EXPECT_FALSE(socket.IsConnected());
    socket.Write({2});
    ASSERT_TRUE(host.WaitForClientClose());
    EXPECT_EQ(host.ClientCloseCode(), 1000);
    // This wait is meant to run out: a second message within 100 ms would mean that one of the
    // other three writes was queued after all.
    EXPECT_FALSE(host.WaitForReceived(2, 100ms));
    ASSERT_EQ(host.Received().size(), 1u);
    EXPECT_EQ(host.Received()[0].data, Bytes({1}));
    EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::Normal);
}

TEST(ThreadedWebSocket, RefusedPortFailsWithDiagnosticsByReachability) {
    const std::uint16_t port = RefusingPort();
    {
        ThreadedWebSocket socket("ws://127.0.0.1:" + std::to_string(port) + "/socket", true);
        // Taken from the system clock because DisconnectedAt is a wall-clock time and the two are
        // compared below.
        const auto before = std::chrono::system_clock::now();
        const auto failure = ConnectFailure(socket);
        const auto* error = As<ConnectionErrorException>(failure);
        ASSERT_NE(error, nullptr) << base::ExceptionTypeName(failure);
        EXPECT_FALSE(error->Message().empty());
        EXPECT_NE(error->Message(), "ERR_UNKNOWN");
        EXPECT_TRUE(error->InnerException());
        ASSERT_TRUE(error->SocketDiagnostics());
        // 1006 is the number behind Abnormal, which the socket itself reports a few lines further
        // down. It stands for a connection that ended without a close frame.
        EXPECT_EQ(error->SocketDiagnostics()->CloseCode, 1006);
        EXPECT_TRUE(error->SocketDiagnostics()->IsNetworkReachable);
        ASSERT_TRUE(error->SocketDiagnostics()->DisconnectedAt);
        EXPECT_GE(*error->SocketDiagnostics()->DisconnectedAt, before);
        EXPECT_FALSE(error->SocketDiagnostics()->ConnectedAt);
        EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::Abnormal);
        EXPECT_FALSE(socket.IsConnected());
    }
    {
        // The port refuses exactly as before and only the engine's state differs. That alone turns
        // the failure into ConnectionNotFoundException with an empty message.
        ReachabilityScope offline(engine::NetworkReachability::NotReachable);
        ThreadedWebSocket socket("ws://127.0.0.1:" + std::to_string(port) + "/socket", true);
        const auto failure = ConnectFailure(socket);
        const auto* error = As<ConnectionNotFoundException>(failure);
        ASSERT_NE(error, nullptr) << base::ExceptionTypeName(failure);
        EXPECT_EQ(error->Message(), "");
        ASSERT_TRUE(error->SocketDiagnostics());
        EXPECT_FALSE(error->SocketDiagnostics()->IsNetworkReachable);
        EXPECT_EQ(error->SocketDiagnostics()->CloseCode, 1006);
        EXPECT_TRUE(error->SocketDiagnostics()->DisconnectedAt);
    }
}

TEST(ThreadedWebSocket, RefusedUpgradeNamesTheStatus) {
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::Refuse});
    ThreadedWebSocket socket(host.Url(), true);
    const auto failure = ConnectFailure(socket);
    const auto* error = As<ConnectionErrorException>(failure);
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(failure);
    EXPECT_EQ(error->Message(), "The server returned status code '403' when status code '101' was expected.");
    // A single recorded upgrade shows that a refusal is not retried.
    EXPECT_EQ(host.Upgrades().size(), 1u);
}

TEST(ThreadedWebSocket, ConnectTimeoutBoundsAnUnansweredUpgrade) {
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::NeverAnswer});
    ThreadedWebSocket socket(host.Url(), true);
    socket.SetConnectTimeout(300ms);
    const auto start = std::chrono::steady_clock::now();
    const auto failure = ConnectFailure(socket);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto* error = As<ConnectionErrorException>(failure);
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(failure);
    EXPECT_EQ(error->Message(), "The connection attempt timed out.");
    // The lower bound shows that the timeout ended the attempt and not some earlier error; it sits
    // 10 ms under the 300 ms set to allow for timer rounding. The upper bound is wide so that a
    // busy machine passes.
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 3s);
    EXPECT_EQ(host.Upgrades().size(), 1u);
}

TEST(ThreadedWebSocket, DestroyingTheSocketWhileItConnectsEndsTheConnectWithoutIt) {
    // Found by fuzzing: the connect's end resumed ConnectAsync after the
    // socket was destroyed, and it wrote the close code into the freed
    // socket. Started on a queue context, its resumption waits for the
    // queue, so it comes after the destructor every time.
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::NeverAnswer});
    // The pump has to exist before ConnectAsync is called, since the coroutine resumes on the
    // context it was started from.
    test::MainThreadPump pump;
    auto socket = std::make_unique<ThreadedWebSocket>(host.Url(), true);
    auto task = socket->ConnectAsync();
    // Makes sure that the connect is waiting for the host's answer, and not still on its way, when
    // the socket is destroyed.
    ASSERT_TRUE(host.WaitForUpgrades(1));
    socket.reset();
    // Nothing has been pumped so far, so the resumption runs only now, with the socket already
    // gone. The task still has to finish, and as a failure.
    ASSERT_TRUE(pump.PumpUntil([&] { return task.IsCompleted(); }, 10s));
    EXPECT_TRUE(task.IsFaulted());
}

TEST(ThreadedWebSocket, ConnectTimeoutBoundsAStalledTlsHandshake) {
    // A plain host never answers a TLS client hello with a server hello.
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::NeverAnswer});
    // A wss address on a plain port: the TCP connection succeeds and the handshake then hangs, so
    // the timeout has to cover that stage as well as the upgrade.
    ThreadedWebSocket socket("wss://127.0.0.1:" + std::to_string(host.Port()) + "/socket", true);
    socket.SetConnectTimeout(300ms);
    const auto start = std::chrono::steady_clock::now();
    const auto* error = As<ConnectionErrorException>(ConnectFailure(socket));
    ASSERT_NE(error, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(ThreadedWebSocketTls, CertificateIsRefusedUntilTrustedAndMustNameTheHost) {
    test::TempDirectory dir;
    // The certificate is valid for the loopback address, as the last block shows, but not for
    // "localhost". One host serves all three attempts, so its counters add up across the blocks.
    const auto tls = test::MainServer::MakeSelfSignedCertificate(dir.Path().string());
    WebSocketHost host({.tls = tls});
    ASSERT_EQ(host.Url().substr(0, 6), "wss://");
    {
        ThreadedWebSocket untrusted(host.Url(), true);
        const auto failure = ConnectFailure(untrusted);
        ASSERT_NE(As<ConnectionErrorException>(failure), nullptr) << base::ExceptionTypeName(failure);
        // The handshake fails before any HTTP is sent, so the host sees a failed handshake and no
        // upgrade.
        EXPECT_TRUE(host.WaitForFailedHandshakes(1));
        EXPECT_TRUE(host.Upgrades().empty());
    }
    {
        // Trusted, but asked for by a name the certificate does not carry.
        ThreadedWebSocket misnamed("wss://localhost:" + std::to_string(host.Port()) + "/socket", true);
        // Trust is set for each socket on its own. With the authority accepted here, the name is
        // the only thing left that can fail.
        misnamed.SetTrustedCaFile(tls.certificateFile);
        misnamed.SetConnectTimeout(3s);
        const auto failure = ConnectFailure(misnamed);
        ASSERT_NE(As<ConnectionErrorException>(failure), nullptr) << base::ExceptionTypeName(failure);
        EXPECT_TRUE(host.Upgrades().empty());
        // The name is sent for a host name, never for an address.
        ASSERT_TRUE(host.WaitForFailedHandshakes(2));
        EXPECT_EQ(host.ServerNames(), std::vector<std::string>({"", "localhost"}));
    }
    {
        ThreadedWebSocket trusted(host.Url(), true);
        trusted.SetTrustedCaFile(tls.certificateFile);
        Connect(trusted);
        host.SendGzip({4, 5, 6});
        EXPECT_EQ(ReadWithin(trusted), Bytes({4, 5, 6}));
        trusted.Write({7});
        ASSERT_TRUE(host.WaitForReceived(1));
        EXPECT_EQ(host.Received()[0].data, Bytes({7}));
        // Index 0 is this socket's upgrade, because the two earlier attempts never got that far.
        EXPECT_EQ(host.Upgrades()[0].Header("Accept-Encoding"), "gzip");
    }
}

TEST(ThreadedWebSocket, OversizedMessagesCloseWithTooBig) {
    {
        WebSocketHost host;
        ThreadedWebSocket socket(host.Url(), false);
        socket.SetMaxMessageSize(4096);
        Connect(socket);
        // The limit is inclusive: exactly 4096 bytes pass. The next message comes in frames of
        // 1024 bytes, each well below the limit, so it is the running total that is measured.
        host.Send(RandomBytes(4096));
        host.Send(RandomBytes(8192), 1024);
        // The accepted message must stay readable although the one after it ends the connection.
        EXPECT_EQ(ReadWithin(socket), RandomBytes(4096));
        ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
        EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::TooBig);
        ASSERT_TRUE(host.WaitForClientClose());
        EXPECT_EQ(host.ClientCloseCode(), 1009);
    }
    {
        // 4 MB of zeros gzip into a few kilobytes, well under the frame cap.
        WebSocketHost host;
        ThreadedWebSocket socket(host.Url(), true);
        // This limit applies to the output of inflation: 4194304 bytes would come out where
        // 1048576 are allowed. The small compressed size alone would not give it away.
        socket.SetMaxInflatedSize(1024 * 1024);
        Connect(socket);
        host.SendGzip(Bytes(4 * 1024 * 1024, 0));
        ASSERT_TRUE(Eventually([&] { return !socket.IsConnected(); }));
        EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::TooBig);
        ASSERT_TRUE(host.WaitForClientClose());
        EXPECT_EQ(host.ClientCloseCode(), 1009);
        Bytes bytes;
        // Nothing of the part inflated before the limit was hit may be delivered.
        EXPECT_FALSE(socket.TryRead(bytes));
    }
}

TEST(ThreadedWebSocket, ASocketConnectsOnlyOnce) {
    WebSocketHost host;
    ThreadedWebSocket socket(host.Url(), false);
    Connect(socket);
    socket.Close(WebSocketCloseCode::Normal);
    // The socket is closed at this point, yet connecting again still fails. The host's count of
    // one shows that no second connection was even opened.
    const auto failure = ConnectFailure(socket);
    EXPECT_NE(As<ConnectionErrorException>(failure), nullptr);
    EXPECT_EQ(host.Connections(), 1);
}

TEST(ThreadedWebSocket, CloseDuringConnectAbandonsTheAttempt) {
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::NeverAnswer});
    ThreadedWebSocket socket(host.Url(), true);
    auto task = socket.ConnectAsync();
    // The attempt has to be under way before it is closed; closing earlier would test a different
    // path.
    ASSERT_TRUE(host.WaitForUpgrades(1));
    socket.Close(WebSocketCloseCode::Normal);
    ASSERT_TRUE(task.Wait(3s));
    EXPECT_NE(As<ConnectionErrorException>(task.Exception()), nullptr);
    EXPECT_FALSE(socket.IsConnected());
}

TEST(ThreadedWebSocket, CancellingTheCallersContextAbandonsTheConnect) {
    WebSocketHost host({.upgrade = WebSocketHost::Upgrade::NeverAnswer});
    ThreadedWebSocket socket(host.Url(), true);
    test::MainThreadPump pump;
    Async::Load();
    // Signals the end of the coroutine to this thread. The failure is stored before the result is
    // set, so it may be read once the wait returns.
    base::TaskCompletionSource<> done;
    std::exception_ptr failure;
    auto context = Async::RunInThread([&](AsyncContext::Ptr) -> base::Task<> {
        try {
            // ConnectAsync is not handed the context as an argument. The cancellation has to reach
            // it through the context this coroutine runs in.
            co_await socket.ConnectAsync();
        } catch (...) {
            failure = std::current_exception();
        }
        done.TrySetResult();
    });
    ASSERT_TRUE(host.WaitForUpgrades(1));
    const auto start = std::chrono::steady_clock::now();
    context->Cancel();
    ASSERT_TRUE(done.GetTask().Wait(3s));
    // The clock starts just before Cancel, so this measures how quickly the cancellation takes
    // effect.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const auto* error = As<ConnectionErrorException>(failure);
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(failure);
    EXPECT_EQ(error->Message(), "The operation was canceled.");
    EXPECT_EQ(socket.CloseCode(), WebSocketCloseCode::Abnormal);
    Async::Unload();
}

// Callers on several threads write, poll and close while the socket's own
// thread serves the network.
TEST(ThreadedWebSocketThreads, WritersReadersAndCloseFromManyThreads) {
    WebSocketHost host;
    auto socket = std::make_unique<ThreadedWebSocket>(host.Url(), true);
    Connect(*socket);
    constexpr int Writers = 4;
    constexpr int PerWriter = 10;
    constexpr int Incoming = 40;
    // Message i has 300 + i bytes made from seed i, so the reader can rebuild each expected
    // message from its position alone. Frames of 128 bytes split every one of them.
    for (int i = 0; i < Incoming; ++i)
        host.SendGzip(RandomBytes(300 + i, i), 128);

    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < PerWriter; ++i)
                socket->Write({static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(i)});
        });
    std::atomic<int> read{0};
    // The reader only records its findings in atomics; the checks are made on the main thread
    // after the join.
    std::atomic<bool> orderKept{true};
    threads.emplace_back([&] {
        Bytes bytes;
        int next = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (next < Incoming && std::chrono::steady_clock::now() < deadline) {
            if (!socket->TryRead(bytes)) {
                std::this_thread::yield();
                continue;
            }
            // The message expected next is rebuilt from its index, so a lost, repeated or swapped
            // message clears the flag.
            if (bytes != RandomBytes(300 + next, next))
                orderKept = false;
            ++next;
            read = next;
        }
    });
    // Calls the state getters about 200 times while the writers, the reader and the socket's
    // thread are busy.
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            (void)socket->IsConnected();
            (void)WebSocket::Diagnostics(socket.get());
            std::this_thread::sleep_for(1ms);
        }
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(read.load(), Incoming);
    EXPECT_TRUE(orderKept.load());
    ASSERT_TRUE(host.WaitForReceived(Writers * PerWriter));
    // Writers may interleave freely, but each one's own messages must stay in sequence. Starting
    // from -1, the first message of a writer has to be 0, and after 4 only 5 is accepted, which
    // rules out gaps and repeats too.
    std::vector<int> last(Writers, -1);
    for (const auto& message : host.Received()) {
        ASSERT_EQ(message.data.size(), 2u);
        EXPECT_EQ(message.data[1], last[message.data[0]] + 1);
        last[message.data[0]] = message.data[1];
    }

    // Close races the peer's close and the destructor.
    host.Close(1001);
    std::thread closer([&] { socket->Close(WebSocketCloseCode::Normal); });
    closer.join();
    const auto code = socket->CloseCode();
    // Either side may win: Away if the peer's close was handled first, Normal if the local one
    // was.
    EXPECT_TRUE(code == WebSocketCloseCode::Normal || code == WebSocketCloseCode::Away) << int(code);
    // Destroying the socket right after both closes must neither hang nor crash.
    socket.reset();
}

TEST(ThreadedWebSocketThreads, DestroyingAConnectedSocketWhileThePeerSendsReturns) {
    WebSocketHost host;
    // The host is kept for all rounds while each round connects a new socket, so one connection
    // torn down abruptly must not spoil the next.
    for (int round = 0; round < 5; ++round) {
        auto socket = std::make_unique<ThreadedWebSocket>(host.Url(), false);
        Connect(*socket);
        // 20 messages of four frames each are sent and never read, so data is likely still
        // arriving when the destructor runs.
        for (int i = 0; i < 20; ++i)
            host.Send(RandomBytes(2000, i), 500);
        socket->Write({1, 2, 3});
        const auto start = std::chrono::steady_clock::now();
        // The destructor has to return promptly despite unread input and a write that may still be
        // queued; the timing around it would expose a wait on the peer.
        socket.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

}  // namespace
}  // namespace ql
