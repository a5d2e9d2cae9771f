// One awaited request's round trip through the session (convert, queue,
// write, the server's answer, read, parse, dispatch, match by id) against
// the loopback main server, and the same exchange by a raw Beast client on
// the same server as the baseline: it writes the same frame and reads,
// inflates and verifies the answer, with nothing between it and the socket.
//
// The session runs at its own pacing (the reader's 20 ms pass, frames at 60
// per second) and unpaced (reader pass 0, frames stepped back to back).
// Each reports the median and the 90th percentile of the round trips.
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/application/ApplicationIdentity.h"
#include "base/Task.h"
#include "bench/support/MallocCounter.h"
#include "core/async/Async.h"
#include "core/async/AsyncContext.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "net/HttpManager.h"
#include "net/RemoteEnvironment.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "net/ThreadedWebSocket.h"
#include "platform/CredentialStorage.h"
#include "platform/FileCredentialStore.h"
#include "protocol/ClientContentExtensions.h"
#include "protocol/ServerFrame.h"
#include "protocol/User_generated.h"
#include "tests/support/MainServer.h"

namespace {

using namespace std::chrono_literals;
namespace user = fbs::networking::socket::user;
using fbs::networking::socket::ClientServiceType;
using fbs::networking::socket::ServerServiceType;
using Clock = std::chrono::steady_clock;

// The server recognises the request by this union tag together with the User service, so it has to
// be the tag of the request both clients send.
constexpr auto kProfileTag = static_cast<std::uint8_t>(user::AnyClientContent::GetUserProfileRequest);

// A response table with no fields set: it is enough to match a request, and keeps the cost of
// parsing the answer small.
std::vector<std::uint8_t> ProfileContent() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto profile = user::CreateGetUserProfileResponse(fbb);
    fbb.Finish(user::CreateServerContent(fbb, user::AnyServerContent::GetUserProfileResponse, profile.Union()));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

// Both benchmarks get their server here, so they wait for the same canned answer. The reaction is
// registered before any client connects.
std::unique_ptr<ql::test::MainServer> AnsweringServer() {
    ql::test::MainServer::Options options;
    options.deadline = std::chrono::minutes(10);
    auto server = std::make_unique<ql::test::MainServer>(options);
    server->AnswerLoginsWith("bench-user");
    server->React(ClientServiceType::User, kProfileTag,
                  ql::test::MainServer::Reaction::Answer(ServerServiceType::User, ProfileContent()));
    return server;
}

// Takes the samples by value because it sorts them. With 60 samples the median is index 30, the
// upper of the two middle ones, and the 90th percentile is index 54. Both indexes stay in range
// for one sample or more; with none, no counters are set.
void Report(benchmark::State& state, std::vector<double> millis) {
    if (millis.empty())
        return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
}

// --- The session ------------------------------------------------------------

struct SessionRig {
    std::filesystem::path folder;
    // Declared before the engine, the modules and the session. Members are destroyed in reverse
    // order, so the server is still there until all of those are gone.
    std::unique_ptr<ql::test::MainServer> server = AnsweringServer();
    std::unique_ptr<ql::engine::Engine> engine;
    std::vector<std::shared_ptr<ql::Module<>>> modules;
    std::shared_ptr<ql::Session> session;
    bool paced;

    explicit SessionRig(bool pacedFrames) : paced(pacedFrames) {
        // The process id keeps two benchmark processes running at once out of each other's files.
        folder = std::filesystem::temp_directory_path() / ("ql-session-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Credentials go to a file in the rig's own folder, so a run neither reads nor changes
        // those in a store the user has.
        ql::CredentialStorage::SetCurrent(std::make_shared<ql::FileCredentialStore>(folder / "credentials.json"));
        ql::engine::Engine::Options roots;
        roots.persistentDataPath = folder / "data";
        roots.temporaryCachePath = folder / "cache";
        engine = std::make_unique<ql::engine::Engine>(roots);
        ql::Async::Load();
        ql::ModuleInjector::ResetForTests();
        Bind<ql::CoreModule>();
        Bind<ql::Settings>();
        Bind<ql::HttpManager>();
        session = Bind<ql::Session>();
        session->SetReadPass(paced ? ql::Session::DefaultReadPass : 0ms);
        session->SetSocketWritePass(paced ? ql::ThreadedWebSocket::WritePass : 0ms);
        // The environment has to point at the loopback server before Connect is called below.
        ql::RemoteEnvironment::Fields fields;
        fields.HttpUrl = server->HttpUrl();
        fields.WebSocketUrl = server->SocketUrl();
        ql::RemoteEnvironment::SetCurrent(ql::RemoteEnvironment::Create("Production", fields));
        ql::LoginCredentials device;
        device.LoginType = ql::AnyLoginType::LoginDeviceId;
        device.AccessToken = "bench-device";
        session->Connect(device);
        // RunUntil also returns when its time limit passes, so the constructor can finish without
        // a connection. Whoever makes a rig has to check the session's state first.
        RunUntil([&] { return session->State() == ql::SessionState::Connected; });
    }

    // Takes down in reverse what the constructor set up. The modules are unbound last to first, so
    // the session goes before the modules bound ahead of it, and three more frames run while the
    // engine and Async are still up. The process-wide settings are cleared at the end, so the next
    // rig starts from none of this one's.
    ~SessionRig() {
        for (auto it = modules.rbegin(); it != modules.rend(); ++it)
            (*it)->Unbind();
        for (int i = 0; i < 3; ++i)
            engine->Step();
        ql::Async::Unload();
        engine.reset();
        ql::RemoteEnvironment::SetCurrent(nullptr);
        ql::CredentialStorage::SetCurrent(nullptr);
        ql::ModuleInjector::ResetForTests();
        std::error_code ec;
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(folder, ec);
    }

    // Keeps the module in binding order, which the destructor relies on to unbind in reverse.
    template <class M>
    std::shared_ptr<M> Bind() {
        auto module = ql::engine::ScriptableObject::CreateInstance<M>();
        (void)module->BindAsync(nullptr);
        modules.push_back(module);
        return module;
    }

    // Frames as a display paces them, or back to back.
    template <class F>
    void RunUntil(F done) {
        auto next = Clock::now();
        // Ends the wait after 10 seconds even if the condition never holds. Nothing is reported in
        // that case, so callers have to look at the state themselves.
        const auto limit = Clock::now() + 10s;
        while (!done() && Clock::now() < limit) {
            // The engine is told 1/60 s per frame in both modes, even when unpaced frames take far
            // less real time.
            engine->Step(1.0f / 60);
            if (paced) {
                // The next frame time is counted from the previous target and not from now, so
                // small delays do not add up. After a late frame sleep_until returns at once and
                // the loop catches up.
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        }
    }

    // Timed inside the caller's context, from the call to the answer: the
    // frame that starts the context is not the request's.
    double RoundTrip() {
        // The value -1 means no answer yet, which a steady clock's elapsed time can never be. It
        // is shared with the task and not kept on this stack, because RunUntil may give up while
        // the request is still pending.
        auto millis = std::make_shared<double>(-1);
        auto s = session;
        ql::Async::Run([s, millis](ql::AsyncContext::Ptr ctx) -> ql::base::Task<> {
            ql::PooledBuilder fbb = ql::FlatBufferBuilderPool::Get();
            const auto request = user::CreateGetUserProfileRequestDirect(*fbb, "user-2");
            const auto start = Clock::now();
            // A request that throws still reaches the line that sets the time, so RunUntil stops
            // then and does not wait out its limit.
            try {
                co_await s->SendAsync<user::GetUserProfileRequest, user::GetUserProfileResponse>(ctx, std::move(fbb),
                                                                                                 request);
            } catch (...) {
            }
            *millis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        });
        RunUntil([&] { return *millis >= 0; });
        return *millis;
    }
};

void BM_SessionRoundTrip(benchmark::State& state) {
    SessionRig rig(state.range(0) != 0);
    if (rig.session->State() != ql::SessionState::Connected) {
        state.SkipWithError("the session did not connect");
        return;
    }
    std::vector<double> millis;
    ql::bench::AllocationScope allocations;
    for (auto _ : state)
        millis.push_back(rig.RoundTrip());
    Report(state, std::move(millis));
}
// With a fixed iteration count the library does not repeat the function to find one, so each mode
// connects a single rig and takes 60 samples.
BENCHMARK(BM_SessionRoundTrip)->ArgName("paced")->Arg(1)->Arg(0)->Iterations(60)->Unit(benchmark::kMillisecond);

// --- The raw client -------------------------------------------------------

void BM_RawBeastRoundTrip(benchmark::State& state) {
    auto server = AnsweringServer();
    // This client skips the login over HTTP, so the token is given to the server directly. The
    // user and token have to equal userId and udid in the handshake below.
    server->IssueToken("bench-user", "bench-token");
    namespace beast = boost::beast;
    // Never run: every call on the socket here is synchronous and blocks until it is done.
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
    boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(server->Port())));
    ws.binary(true);
    ws.handshake("127.0.0.1:" + std::to_string(server->Port()),
                 "/socket?userId=bench-user&udid=bench-token&locale=en&version=1&apiVersion=131"
                 "&worldApiVersion=1.49.0&buildNumber=1&appId=com.zk.quillmar&os=linux&installSource=release");
    beast::flat_buffer buffer;
    ws.read(buffer);  // the session's metadata
    // Beast appends each message to the buffer, so without clearing, the next read would leave the
    // answer behind the old bytes.
    buffer.clear();
    // Made once and passed to every read, so setting it up is not part of a round trip.
    ql::GzipInflater inflater;
    std::vector<double> millis;
    for (auto _ : state) {
        // The time covers building and converting the request as well as the exchange on the
        // socket.
        const auto start = Clock::now();
        ql::PooledBuilder fbb = ql::FlatBufferBuilderPool::Get();
        const auto request = user::CreateGetUserProfileRequestDirect(*fbb, "user-2");
        const ql::ClientRequest converted = ql::ClientContentExtensions::ToClientRequest(request, fbb);
        ws.write(boost::asio::buffer(converted.Payload));
        // Messages with another id are read and dropped, so whatever else the server sends
        // meanwhile cannot end the round trip early, though its reading time counts.
        while (true) {
            ws.read(buffer);
            const auto* data = static_cast<const std::uint8_t*>(buffer.data().data());
            ql::ServerFrame frame = ql::ServerFrame::Read(inflater, {data, buffer.size()});
            // The buffer can be emptied before the id is looked at because the frame owns its
            // bytes.
            buffer.clear();
            if (frame.Id() == converted.Id)
                break;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Report(state, std::move(millis));
    beast::error_code ec;
    // With an error code passed in, a failed close does not throw after the results have been
    // reported.
    ws.close(beast::websocket::close_code::normal, ec);
}
BENCHMARK(BM_RawBeastRoundTrip)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
