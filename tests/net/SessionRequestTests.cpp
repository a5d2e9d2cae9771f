// Send and await over a real loopback socket: each request ends exactly
// once and leaves nothing subscribed.
#include "app/networking/MaintenanceException.h"
#include "app/networking/ServerErrorException.h"
#include "core/async/AsyncCancelException.h"
#include "tests/net/SessionTestSupport.h"

namespace ql::test {
namespace {

using namespace sessiontest;
namespace user = fbs::networking::socket::user;
using socket::ClientServiceType;
using Profile = user::GetUserProfileResponse;

// The answer is assigned when the request succeeds and stays empty when it throws; the exception
// is then kept in error. done and endings are set either way.
struct Outcome {
    bool done = false;
    int endings = 0;
    TableView<Profile> answer;
    std::exception_ptr error;
};

// Answering is left to the tests: they read the id of a received frame and push a message that
// carries it. Sequence 1 goes to the metadata event in ConnectFully, so pushes after it start at
// 2.
class SessionRequestTest : public SessionTest {
protected:
    // Starts a profile request in a context of its own on the main thread.
    std::shared_ptr<Outcome> Request(AsyncContext::Ptr* context = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        auto s = session;
        auto ctx = Async::Run([outcome, s](AsyncContext::Ptr ctx) -> base::Task<> {
            try {
                PooledBuilder fbb = FlatBufferBuilderPool::Get();
                const auto request = user::CreateGetUserProfileRequestDirect(*fbb, "user-2");
                outcome->answer =
                    co_await s->SendAsync<user::GetUserProfileRequest, Profile>(ctx, std::move(fbb), request);
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
            ++outcome->endings;
        });
        // The context belongs to this request alone, so cancelling it leaves other requests
        // running.
        if (context)
            *context = ctx;
        return outcome;
    }

    // Parses what the host has received so far anew on each call, so tests can poll it while they
    // wait for a request to go out.
    std::vector<ClientFrame> Requests() const { return Frames(ClientServiceType::User); }

    // A request hooks into two places, the session's error handlers and the static signal for its
    // answer type; a leftover in either would outlive the request.
    void ExpectNothingLeft() {
        EXPECT_EQ(session->ErrorHandlerCount(), 0u);
        EXPECT_FALSE(Signal<ServerMessage<Profile>>::HasListeners());
    }
};

TEST_F(SessionRequestTest, EachRequestGetsTheAnswerWithItsOwnId) {
    ConnectFully();
    auto first = Request();
    auto second = Request();
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 2; }));
    const auto frames = Requests();
    ASSERT_NE(frames[0].id, frames[1].id);
    // The second request is answered first, so matching by order of sending would end the wrong
    // one.
    Push(ProfileResponseMessage(frames[1].id, 2));
    ASSERT_TRUE(RunUntil([&] { return second->done; }));
    EXPECT_FALSE(first->done) << "the other answer is not its own";
    Push(ProfileResponseMessage(frames[0].id, 3));
    ASSERT_TRUE(RunUntil([&] { return first->done; }));
    EXPECT_TRUE(first->answer && second->answer);
    EXPECT_EQ(first->error, nullptr);
    // The extra frames give a second ending time to show.
    RunFor(50ms);
    EXPECT_EQ(first->endings + second->endings, 2);
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, ATimedOutRequestIgnoresItsLateAnswer) {
    ConnectFully();
    session->SetRequestTimeout(200ms);
    auto outcome = Request();
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 1; }));
    ASSERT_TRUE(RunUntil([&] { return outcome->done; }, 3s));
    EXPECT_NE(As<AsyncCancelException>(outcome->error), nullptr);
    // The id is the right one, but its request gave up after 200 ms, so the answer finds no taker
    // and must not disturb the session.
    Push(ProfileResponseMessage(Requests()[0].id, 2));
    RunFor(100ms);
    EXPECT_EQ(outcome->endings, 1);
    EXPECT_EQ(session->State(), SessionState::Connected);
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, ARequestOnlyErrorReachesTheCallerAndTheSessionGoesOn) {
    ConnectFully();
    auto outcome = Request();
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 1; }));
    // No flag is set, which leaves the error to the request whose id it carries.
    Push(ErrorMessage(Requests()[0].id, "No such user", {}, 2));
    ASSERT_TRUE(RunUntil([&] { return outcome->done; }));
    const auto* error = As<ServerErrorException>(outcome->error);
    ASSERT_NE(error, nullptr) << base::ExceptionTypeName(outcome->error);
    EXPECT_EQ(*error->RequestType(), std::type_index(typeid(user::GetUserProfileRequest)));
    EXPECT_EQ(session->State(), SessionState::Connected);
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, ASessionEndingErrorEndsTheSessionAndCancelsTheCaller) {
    ConnectFully();
    auto outcome = Request();
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 1; }));
    Push(ErrorMessage(Requests()[0].id, "Down", {.maintenance = true}, 2));
    // The caller's cancel and the session's end are separate events, so the wait asks for both and
    // assumes no order.
    ASSERT_TRUE(RunUntil([&] { return outcome->done && !events.ends.empty(); }));
    EXPECT_NE(As<AsyncCancelException>(outcome->error), nullptr);
    EXPECT_NE(As<MaintenanceException>(events.ends[0].Exception), nullptr);
    EXPECT_TRUE(log->Contains("Session.Error: Error: Down  (logout=False  forcedUpdate=False  maintenance=True)"));
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, TheNewestHandlerIsAskedFirst) {
    ConnectFully();
    std::vector<std::string> asked;
    // Returning true for its id claims the error, which keeps the session connected; the newer
    // handler returns false and so passes the error on to this one.
    const auto older = session->AddErrorHandler([&](std::optional<std::string_view> id, const auto&) {
        asked.push_back("older");
        return id == std::optional<std::string_view>("mine");
    });
    const auto newer = session->AddErrorHandler([&](std::optional<std::string_view>, const auto&) {
        asked.push_back("newer");
        return false;
    });
    Push(ErrorMessage("mine", "x", {}, 2));
    RunUntil([&] { return asked.size() == 2; });
    EXPECT_EQ(asked, (std::vector<std::string>{"newer", "older"}));
    // The handlers capture a local by reference, so they must be gone before the test returns.
    session->RemoveErrorHandler(newer);
    session->RemoveErrorHandler(older);
    EXPECT_EQ(session->State(), SessionState::Connected);
}

TEST_F(SessionRequestTest, ARequestMadeWhileDisconnectedGoesOutAfterTheNextConnect) {
    // Long enough that the request does not time out during the waits and the connect below.
    session->SetRequestTimeout(5s);
    auto outcome = Request();
    RunFor(100ms);
    EXPECT_FALSE(outcome->done);
    ConnectByDevice();
    RunFor(100ms);
    EXPECT_TRUE(Requests().empty()) << "not before the session is connected";
    // An open socket is not enough: the metadata event makes the session Connected and lets the
    // held request go.
    Push(SessionMetadataMessage(1));
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 1; }));
    Push(ProfileResponseMessage(Requests()[0].id, 2));
    ASSERT_TRUE(RunUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->error, nullptr);
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, CancellingTheCallerOrEndingTheSessionEndsTheRequestOnce) {
    ConnectFully();
    AsyncContext::Ptr context;
    auto cancelled = Request(&context);
    auto ended = Request();
    ASSERT_TRUE(RunUntil([&] { return Requests().size() == 2; }));
    // One request is ended through its own context, the other by the end of the session.
    context->Cancel();
    ASSERT_TRUE(RunUntil([&] { return cancelled->done; }));
    session->Logout();
    ASSERT_TRUE(RunUntil([&] { return ended->done; }));
    EXPECT_NE(As<AsyncCancelException>(ended->error), nullptr);
    RunFor(50ms);
    EXPECT_EQ(cancelled->endings, 1);
    EXPECT_EQ(ended->endings, 1);
    ExpectNothingLeft();
}

TEST_F(SessionRequestTest, SendOnADisconnectedSessionSendsNothing) {
    PooledBuilder fbb = FlatBufferBuilderPool::Get();
    const auto request = user::CreateGetUserProfileRequestDirect(*fbb, "user-2");
    // Unlike SendAsync, which holds a request until the next connect, Send drops it. Connecting
    // afterwards would bring a queued message to light.
    session->Send(std::move(fbb), request);
    ConnectFully();
    RunFor(100ms);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SessionRequestTest, TheMetadataQuestionIsAnswered) {
    ConnectFully();
    Push(MetadataQuestionMessage(2));
    ASSERT_TRUE(RunUntil([&] { return !Frames(ClientServiceType::System).empty(); }));
    EXPECT_EQ(Frames(ClientServiceType::System)[0].tag, 2);
}

}  // namespace
}  // namespace ql::test
