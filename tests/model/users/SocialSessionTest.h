/*
 * Brings up a whole client around the loopback server for each test: engine first, then the
 * modules from core to user manager, then a sign-in that must reach Connected before the test body
 * runs. A test scripts a reply with AnswerUser or AnswerFeed, starts a request on _users, and
 * drives it with Finish, which pumps engine frames until the task completes. What the client sent
 * is then read with ReceivedUser or ReceivedFeed, and what it announced is read from _events.
 * Replies have to be scripted before the request they answer is run. TearDown unbinds in the
 * reverse order of binding.
 */
#pragma once

// The user manager signed in against the loopback main server, for the
// suites of its follow, friend, block and search requests: answers come from
// the graph_ fixtures by (service, tag), what the client sent is read back
// from the server's record, and every UserUpdated and UserBlocked is logged
// in one sequence so their order shows.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/CoreModule.h"
#include "app/Settings.h"
#include "app/networking/AnyLoginType.h"
#include "app/networking/LoginCredentials.h"
#include "app/signals/UserBlocked.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "core/modules/ModuleInjector.h"
#include "engine/Engine.h"
#include "engine/ScriptableObject.h"
#include "model/users/UserManager.h"
#include "model/users/UserSignals.h"
#include "net/HttpManager.h"
#include "net/Session.h"
#include "protocol/Feed_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/MainServer.h"
#include "tests/support/TempDirectory.h"

namespace ql::test {

namespace socket_fbs = fbs::networking::socket;
namespace user_wire = fbs::networking::socket::user;
namespace feed_wire = fbs::networking::socket::feed;

// An unreadable fixture fails the test under its name, but the function still returns, with empty
// bytes, because EXPECT does not leave it.
inline std::vector<uint8_t> GraphFixture(const std::string& name) {
    std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/graph_" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tag is the request's position in the client content union, taken from the generated traits,
// so it follows the schema without a number kept by hand.
template <class Request>
constexpr uint8_t UserTag() {
    return static_cast<uint8_t>(user_wire::AnyClientContentTraits<Request>::enum_value);
}
template <class Request>
constexpr uint8_t FeedTag() {
    return static_cast<uint8_t>(feed_wire::AnyClientContentTraits<Request>::enum_value);
}

class SocialSessionTest : public ::testing::Test {
protected:
    // One entry per signal, in the order raised: a UserUpdated that carried
    // the Blocked bit, or a UserBlocked with its flag.
    struct Event {
        // The defaulted comparison lets a test compare the whole log with an expected list. Users
        // compare by address, so an equal id in another User object does not match.
        enum class Kind { BlockedBitUpdated, UserBlocked } kind;
        User* who = nullptr;
        bool blocked = false;
        friend bool operator==(const Event&, const Event&) = default;
    };

    void SetUp() override {
        engine::Engine::Options options;
        options.temporaryCachePath = _cache.Path();
        options.persistentDataPath = _persistent.Path();
        _engine = std::make_unique<engine::Engine>(options);
        Async::Load();
        _server.AnswerLoginsWith("5f0000000000000000000001");
        test::UseLoopbackServer(_server, _persistent.Path());
        _core = BindNow<CoreModule>();
        _settings = BindNow<Settings>();
        _http = BindNow<HttpManager>();
        _session = BindNow<Session>();
        // Shorter than the ten seconds RunUntil is given, so a request that gets no answer can
        // time out by itself while Finish is still pumping.
        _session->SetRequestTimeout(std::chrono::seconds(2));
        _users = BindNow<UserManager>();

        MainServer::SessionParts parts;
        parts.user = SessionFixture("session_user");
        parts.crew = SessionFixture("session_crew");
        // The metadata has to be in place before Connect, since the sign-in at the end of SetUp is
        // what asks for it.
        _server.SetSessionMetadataContent(MainServer::SessionMetadataContent(parts));
        // Listening starts before the sign-in, so a matching signal raised while connecting would
        // be in _events too.
        Signal<>::AddListener<UserUpdated>({this, &SocialSessionTest::OnUserUpdated});
        Signal<>::AddListener<UserBlocked>({this, &SocialSessionTest::OnUserBlocked});
        Connect();
    }

    void TearDown() override {
        // The listeners go first, so nothing raised while the modules shut down is logged.
        Signal<>::RemoveListener<UserUpdated>({this, &SocialSessionTest::OnUserUpdated});
        Signal<>::RemoveListener<UserBlocked>({this, &SocialSessionTest::OnUserBlocked});
        _session->Disconnect();
        _users->Unbind();
        _session->Unbind();
        _http->Unbind();
        _settings->Unbind();
        _core->Unbind();
        // The predicate never holds, so this run ends by its limits alone. It gives work left over
        // from the unbinding some frames before Async and the engine go away.
        _engine->RunUntil([] { return false; }, 1000000, std::chrono::milliseconds(20), 1.0f / 60,
                          std::chrono::milliseconds(1));
        Async::Unload();
        _engine.reset();
        ModuleInjector::ResetForTests();
        test::ForgetLoopbackServer();
    }

    void AnswerUser(uint8_t tag, const std::string& fixture) {
        _server.React(
            socket_fbs::ClientServiceType::User, tag,
            MainServer::Reaction::Answer(socket_fbs::ServerServiceType::User, GraphFixture(fixture)));
    }
    void AnswerFeed(uint8_t tag, const std::string& fixture) {
        _server.React(
            socket_fbs::ClientServiceType::Feed, tag,
            MainServer::Reaction::Answer(socket_fbs::ServerServiceType::Feed, GraphFixture(fixture)));
    }

    // Runs the task to its end on the frames; its result, or its error
    // thrown.
    template <class T>
    T Finish(base::Task<T> task) {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. After a
        // timeout the failure is recorded and Result is still called.
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        if constexpr (std::is_void_v<T>)
            task.Result();
        else
            return task.Result();
    }

    // The request tables the server received under the (service, tag), in
    // order; the payloads stay alive in `_received`.
    template <class Request, class ClientContent>
    std::vector<const Request*> Received(socket_fbs::ClientServiceType service, uint8_t tag) {
        // Each call replaces _received, so the pointers returned by an earlier call, for either
        // service, are no longer valid. Finish with one list before asking for the next.
        _received = _server.ReceivedOf(service, tag);
        std::vector<const Request*> requests;
        for (const auto& frame : _received) {
            const auto* content = flatbuffers::GetRoot<ClientContent>(frame.payload.data());
            // The typed accessor gives null when the union holds another type, so an entry may be
            // null if the tag and Request do not belong together.
            requests.push_back(content->template content_as<Request>());
        }
        return requests;
    }
    template <class Request>
    std::vector<const Request*> ReceivedUser() {
        return Received<Request, user_wire::ClientContent>(socket_fbs::ClientServiceType::User,
                                                           UserTag<Request>());
    }
    template <class Request>
    std::vector<const Request*> ReceivedFeed() {
        return Received<Request, feed_wire::ClientContent>(socket_fbs::ClientServiceType::Feed,
                                                           FeedTag<Request>());
    }

    // Looks only at what the manager already holds. The lookup's result is dropped, as an unknown
    // id shows as a null user.
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        _users->TryGetUser(id, user);
        return user;
    }

    std::vector<Event> _events;
    std::shared_ptr<UserManager> _users;
    MainServer _server;

private:
    static std::vector<uint8_t> SessionFixture(const std::string& name) {
        std::ifstream in(std::string(QL_USER_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    template <class M>
    std::shared_ptr<M> BindNow() {
        auto module = engine::ScriptableObject::CreateInstance<M>();
        // Binding has to complete within the call, because no frames are pumped here to finish it
        // later.
        EXPECT_TRUE(module->BindAsync(nullptr).IsCompletedSuccessfully());
        return module;
    }

    bool RunUntil(const std::function<bool()>& done) {
        return _engine->RunUntil(done, 1000000, std::chrono::seconds(10), 1.0f / 60,
                                 std::chrono::milliseconds(1));
    }

    void Connect() {
        LoginCredentials credentials;
        credentials.LoginType = AnyLoginType::LoginDeviceId;
        credentials.AccessToken = "device-1";
        _session->Connect(credentials);
        // ASSERT only leaves Connect, which is enough as this is the last step of SetUp, and a
        // fatal failure there keeps the test body from running.
        ASSERT_TRUE(RunUntil([&] { return _session->State() == SessionState::Connected; }));
    }

    void OnUserUpdated(const UserUpdated& signal) {
        // Updates without the Blocked bit are dropped. The flag is read from the user while the
        // signal is being handled, so the entry shows the state listeners see at that moment.
        if (HasAny(signal.Properties, UserProperty::Blocked))
            _events.push_back({Event::Kind::BlockedBitUpdated, signal.User.get(), signal.User->IsBlocked()});
    }
    void OnUserBlocked(const UserBlocked& signal) {
        // Here the flag comes from the signal itself, so a test can tell it apart from the user's
        // own state.
        _events.push_back({Event::Kind::UserBlocked, signal.User.get(), signal.Blocked});
    }

    // Both directories are declared before the engine that is given their paths, so they are
    // destroyed after it.
    TempDirectory _cache;
    TempDirectory _persistent;
    std::unique_ptr<engine::Engine> _engine;
    std::shared_ptr<CoreModule> _core;
    std::shared_ptr<Settings> _settings;
    std::shared_ptr<HttpManager> _http;
    std::shared_ptr<Session> _session;
    std::vector<MainServer::Received> _received;
};

}  // namespace ql::test
