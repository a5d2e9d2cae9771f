// The session against the loopback main server itself: the login issues
// the token the upgrade must carry, the socket opens with the session's
// metadata, keep-alives are echoed, answers are scripted per request type,
// and a reconnect with the last sequence is restored.
#include "app/networking/LostConnectionException.h"
#include "core/async/AsyncCancelException.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
namespace user = fbs::networking::socket::user;
using socket::ClientServiceType;
using socket::ServerServiceType;
using Profile = user::GetUserProfileResponse;

// The server's scripted reactions are keyed by service and by this union tag, so they leave the
// session's other traffic alone.
constexpr auto kProfileTag = static_cast<std::uint8_t>(user::AnyClientContent::GetUserProfileRequest);
constexpr std::uint8_t kRoomKeepAliveTag = 3;

// Builds a profile response with no field set, wrapped in the User service's union. An empty table
// is enough, since the tests look at how a request ends and not at what it returns.
std::vector<std::uint8_t> ProfileContent() {
    flatbuffers::FlatBufferBuilder fbb;
    const auto profile = user::CreateGetUserProfileResponse(fbb);
    fbb.Finish(user::CreateServerContent(fbb, user::AnyServerContent::GetUserProfileResponse, profile.Union()));
    return Bytes(fbb);
}

// Shared by the coroutine that fills it and the test that polls it. done ends the wait, while
// endings is a count, so that tests can add up how often requests finished.
struct Outcome {
    bool done = false;
    int endings = 0;
    std::exception_ptr error;
};

class SessionMainServerTest : public SessionTest {
protected:
    // The base must run first: it creates the server and points the environment at the plain
    // socket host. The second call replaces that address, so login and upgrade reach the same
    // server.
    void SetUp() override {
        SessionTest::SetUp();
        UseEnvironment(server->SocketUrl());
        server->AnswerLoginsWith("user-7");
    }

    // The tokens exist once the login has been answered, so they are put on watch after the
    // connect; TearDown then fails the test if one shows up in the log.
    void SignIn() {
        LoginCredentials device;
        device.LoginType = AnyLoginType::LoginDeviceId;
        device.AccessToken = "device-1";
        session->Connect(device);
        ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
        for (const auto& token : server->IssuedTokens())
            log->Watch(token);
    }

    // Starts the request and hands back the record its coroutine fills; the caller has to run
    // frames until done. Record and session are captured by value, so nothing refers to this
    // method's locals.
    std::shared_ptr<Outcome> Request() {
        auto outcome = std::make_shared<Outcome>();
        auto s = session;
        Async::Run([outcome, s](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = user::CreateGetUserProfileRequestDirect(*fbb, "user-2");
                co_await s->SendAsync<user::GetUserProfileRequest, Profile>(ctx, std::move(fbb), request);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
            ++outcome->endings;
        });
        return outcome;
    }
};

TEST_F(SessionMainServerTest, ADeviceLoginConnectsAndStaysAliveOnEchoedKeepAlives) {
    SignIn();
    const auto upgrades = server->Upgrades();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].outcome, MainServer::Upgrade::Outcome::NewSession);
    EXPECT_EQ(upgrades[0].Parameter("userId"), "user-7");
    EXPECT_EQ(upgrades[0].Parameter("installSource"), "release");
    // A first connection has no event to resume from, so it names no sequence.
    EXPECT_FALSE(upgrades[0].Parameter("sequence").has_value());
    EXPECT_EQ(server->Requests().at(0).loginKind, static_cast<std::uint8_t>(AnyLoginType::LoginDeviceId));
    // Three keep-alive timeouts long: the room service's echoes keep it up.
    RunFor(1500ms);
    EXPECT_EQ(session->State(), SessionState::Connected);
    EXPECT_TRUE(events.losses.empty());
    // At one keep-alive per 300 ms, 1500 ms leave room for five; asking for three allows for slow
    // frames.
    EXPECT_GE(server->ReceivedOf(ClientServiceType::Room, kRoomKeepAliveTag).size(), 3u);
}

TEST_F(SessionMainServerTest, ScriptedAnswersEndEachRequestOnce) {
    SignIn();
    // Shorter than the 600 ms delay of the third answer, so that one comes after its request has
    // given up.
    session->SetRequestTimeout(400ms);
    // Taken in this order, one per request.
    server->React(ClientServiceType::User, kProfileTag,
                  MainServer::Reaction::Twice(ServerServiceType::User, ProfileContent()));
    server->React(ClientServiceType::User, kProfileTag,
                  MainServer::Reaction::WrongId(ServerServiceType::User, ProfileContent()));
    server->React(ClientServiceType::User, kProfileTag,
                  MainServer::Reaction::Answer(ServerServiceType::User, ProfileContent()).After(600ms));
    // The requests go out one after the other, each waiting for the last to end, so that each
    // takes the reaction meant for it.
    auto twice = Request();
    ASSERT_TRUE(RunUntil([&] { return twice->done; }));
    EXPECT_EQ(twice->error, nullptr);
    auto wrongId = Request();
    ASSERT_TRUE(RunUntil([&] { return wrongId->done; }));
    EXPECT_NE(As<AsyncCancelException>(wrongId->error), nullptr) << "an answer to another id times out";
    auto late = Request();
    ASSERT_TRUE(RunUntil([&] { return late->done; }));
    EXPECT_NE(As<AsyncCancelException>(late->error), nullptr);
    // The late request gave up at about 400 ms and its answer is due at about 600 ms, so another
    // 400 ms covers its arrival and a second ending it might cause.
    RunFor(400ms);
    EXPECT_EQ(twice->endings + wrongId->endings + late->endings, 3);
    EXPECT_EQ(session->ErrorHandlerCount(), 0u);
    EXPECT_FALSE(Signal<ServerMessage<Profile>>::HasListeners());
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(SessionMainServerTest, ADroppedConnectionIsRestoredWithItsSequence) {
    server->SetRestoration(MainServer::Restoration::Restore);
    SignIn();
    server->Push(ServerServiceType::User, ProfileContent(), std::string("pushed"));
    // The metadata event took sequence 1 and the push takes 2. Waiting for both sides matters: a
    // drop before the session has read the push could make it reconnect with 1.
    ASSERT_TRUE(RunUntil([&] { return server->LastSequence() == 2u && session->LastKnownSequence() == 2u; }));
    const auto sequence = server->LastSequence();
    server->Drop();
    ASSERT_TRUE(RunUntil([&] { return !events.losses.empty(); }, 3s));
    session->Reconnect();
    ASSERT_TRUE(RunUntil([&] { return !events.restorations.empty(); }));
    EXPECT_EQ(session->State(), SessionState::Connected);
    const auto upgrades = server->Upgrades();
    ASSERT_EQ(upgrades.size(), 2u);
    EXPECT_EQ(upgrades[1].Parameter("sequence"), std::to_string(sequence));
    EXPECT_EQ(upgrades[1].outcome, MainServer::Upgrade::Outcome::Restored);
    EXPECT_TRUE(events.ends.empty());
    EXPECT_EQ(server->Requests().size(), 1u) << "one login for both connections";
}

TEST_F(SessionMainServerTest, FaultsEndOrSuspendTheSessionByTheirCause) {
    // Silence is a loss (the keep-alive timeout), so is a close with 4000;
    // bytes that are no gzip stream end the session.
    SignIn();
    server->SetSilent(true);
    ASSERT_TRUE(RunUntil([&] { return events.losses.size() == 1; }, 3s));
    EXPECT_EQ(base::ExceptionMessage(As<LostConnectionException>(events.losses[0].Exception)->InnerException()),
              "ERR_KEEPALIVE_TIMEOUT");
    server->SetSilent(false);
    session->Reconnect();
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    server->Close(4000);
    // The events are not cleared between faults, so the count goes on and this is the second loss.
    ASSERT_TRUE(RunUntil([&] { return events.losses.size() == 2; }, 3s));
    EXPECT_EQ(base::ExceptionMessage(As<LostConnectionException>(events.losses[1].Exception)->InnerException()),
              "ERR_DISCONNECTED");
    session->Reconnect();
    ASSERT_TRUE(RunUntil([&] { return session->State() == SessionState::Connected; }));
    server->SendBadGzip();
    ASSERT_TRUE(RunUntil([&] { return !events.ends.empty() || events.losses.size() == 3; }, 3s));
    EXPECT_EQ(session->State(), SessionState::Disconnected);
}

}  // namespace
}  // namespace ql::test
