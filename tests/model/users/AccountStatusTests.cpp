// The account status over the real session, signed in against the loopback
// main server: fetched once per session (a load during the fetch shares it),
// followed through the server's events, forgotten when the session ends.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "model/users/UserAccountStatus.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;
using Property = UserAccountStatusProperty;

// Checks UserAccountStatusManager from both ends: the signals it raises and the requests that
// reach the server. The session tests script the server's reaction before they connect, because
// the manager fetches the status by itself once the session is up. They then pump with RunUntil
// until the effect shows. OnUpdated gathers the signals in _updates, to be held against the number
// of requests received. The comparison of two statuses is tested apart, without a session.
std::vector<uint8_t> Fixture(const std::string& name) { return test::UserFixtureBytes(name); }

// The union member's number as a byte is the key under which the server finds a scripted reaction
// and counts the requests it received.
constexpr auto kStatusTag = static_cast<uint8_t>(user_socket::AnyClientContent::GetUserAccountStatusRequest);
constexpr auto kUrlTag = static_cast<uint8_t>(user_socket::AnyClientContent::GenerateVerifyAgeUrlRequest);

TEST(UserAccountStatusUpdates, OnlyTheFlagsThatDifferAreReported) {
    const std::optional<UserAccountStatus> none;
    const UserAccountStatus neither(false, false), required(true, false), completed(false, true), both(true, true);
    struct Case {
        std::optional<UserAccountStatus> before, after;
        // With a status missing on either side there are no flags to compare, so the result is
        // All, even for none against none. Otherwise each flag is judged alone: (true, false) to
        // (false, true) reports both.
        Property expected;
    } cases[] = {
        {none, required, Property::All},
        {required, none, Property::All},
        {none, none, Property::All},
        {both, both, Property::None},
        {neither, required, Property::VerifyAgeRequired},
        {required, both, Property::VerifyAgeCompleted},
        {required, completed, Property::VerifyAgeRequired | Property::VerifyAgeCompleted},
    };
    for (const auto& c : cases) {
        const auto updates = CalculateUpdates(c.before, c.after);
        EXPECT_EQ(updates, c.expected);
        // The signal holds a plain status, so a row that ends without one falls back to a default
        // status.
        const UserAccountStatusUpdated signal{c.after.value_or(UserAccountStatus()), updates};
        EXPECT_EQ(signal.VerifyAgeRequiredChanged(), HasFlag(c.expected, Property::VerifyAgeRequired));
        EXPECT_EQ(signal.VerifyAgeCompletedChanged(), HasFlag(c.expected, Property::VerifyAgeCompleted));
    }
    // All has each of the 31 bits below the sign set, not just the two known flags, so HasFlag
    // finds both flags in it.
    EXPECT_EQ(static_cast<int32_t>(Property::All), 2147483647);
    // The two statuses are (true, false) and (false, true); a hash that ignored which flag is
    // which would give both the same value.
    EXPECT_NE(std::hash<UserAccountStatus>()(required), std::hash<UserAccountStatus>()(completed))
        << "the flags are hashed in their order";
}

class AccountStatusTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        _status = BindNow<UserAccountStatusManager>();
        // Added before a test connects, so the signal for the session's first status is not
        // missed.
        Signal<>::AddListener<UserAccountStatusUpdated>({this, &AccountStatusTest::OnUpdated});
    }
    void UnbindOwn() override {
        // Removal names the same object and method as the registration. It comes before Unbind, so
        // nothing raised while unbinding is recorded.
        Signal<>::RemoveListener<UserAccountStatusUpdated>({this, &AccountStatusTest::OnUpdated});
        _status->Unbind();
    }

    // Calls add up: two reactions are used one after the other, the first for the first request.
    // The failed-fetch test depends on that order.
    void AnswerStatusWith(test::MainServer::Reaction reaction) {
        _server.React(socket::ClientServiceType::User, kStatusTag, std::move(reaction));
    }
    std::size_t StatusRequests() const { return _server.ReceivedOf(socket::ClientServiceType::User, kStatusTag).size(); }

    void OnUpdated(const UserAccountStatusUpdated& signal) { _updates.push_back(signal); }

    std::shared_ptr<UserAccountStatusManager> _status;
    std::vector<UserAccountStatusUpdated> _updates;
};

TEST_F(AccountStatusTest, ALoadDuringTheSessionsFetchSharesItAndTheFirstStatusReportsAll) {
    // The delay keeps the session's own fetch open long enough for the explicit load below to
    // start while it is still running.
    AnswerStatusWith(
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("periphery_status_required"))
            .After(300ms));
    Connect();
    // Waiting for the request to arrive proves that the fetch is under way before the load is
    // made.
    ASSERT_TRUE(RunUntil([&] { return StatusRequests() == 1; }));
    ASSERT_FALSE(_status->Status()) << "the answer is still held back";

    auto load = _status->LoadStatusAsync(nullptr);
    ASSERT_TRUE(RunUntil([&] { return load.IsCompleted(); }));
    const auto loaded = load.Result();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, UserAccountStatus(true, false));
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Updates, Property::All);
    EXPECT_EQ(_updates[0].Status, UserAccountStatus(true, false));

    // Checked without pumping in between: the task must already be complete when it is returned.
    auto again = _status->LoadStatusAsync(nullptr);
    ASSERT_TRUE(again.IsCompleted()) << "a known status needs no wait";
    EXPECT_EQ(again.Result(), loaded);
    // The condition is never true, so this pumps for the full 100 ms and gives a stray second
    // request or signal the time to show up. The result is ignored on purpose.
    RunUntil([] { return false; }, 100ms);
    EXPECT_EQ(StatusRequests(), 1u);
    EXPECT_EQ(_updates.size(), 1u);
}

TEST_F(AccountStatusTest, ServerEventsRaiseOnlyWhatChanged) {
    AnswerStatusWith(
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("periphery_status_required")));
    Connect();
    // The first status must be in place before the events are pushed, or there would be nothing to
    // compare them with.
    ASSERT_TRUE(RunUntil([&] { return _updates.size() == 1; }));

    // The held status is (true, false). The first event repeats it and raises nothing; the second
    // makes it (true, true) and raises the completed flag alone. With the first fetch that makes
    // two signals, not three.
    _server.Push(socket::ServerServiceType::User, Fixture("periphery_status_event_required"));
    _server.Push(socket::ServerServiceType::User, Fixture("periphery_status_event_completed"));
    // Waits for at least two, so that a third signal is left for the exact count below to catch.
    ASSERT_TRUE(RunUntil([&] { return _updates.size() >= 2; }));
    RunUntil([] { return false; }, 100ms);
    ASSERT_EQ(_updates.size(), 2u) << "the equal event raised nothing";
    EXPECT_EQ(_updates[1].Updates, Property::VerifyAgeCompleted);
    EXPECT_TRUE(_updates[1].VerifyAgeCompletedChanged());
    EXPECT_FALSE(_updates[1].VerifyAgeRequiredChanged());
    EXPECT_EQ(_status->Status(), UserAccountStatus(true, true));
}

TEST_F(AccountStatusTest, AFailedFetchIsLoggedYieldsNothingAndTheNextLoadAsksAgain) {
    // The first reaction fails the session's own fetch, the second answers the load made later in
    // the test.
    AnswerStatusWith(test::MainServer::Reaction::Error({.message = "status store offline"}));
    AnswerStatusWith(
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("periphery_status_required")));
    Connect();
    // A failed fetch raises no signal, so the log line is the sign to wait for.
    ASSERT_TRUE(RunUntil([&] { return _log.Contains("Failed to fetch account status"); }));
    RunUntil([] { return false; }, 50ms);
    EXPECT_FALSE(_status->Status());
    EXPECT_TRUE(_updates.empty());

    // The failed fetch is not kept as an answer: this load sends the second request. As no status
    // was known before, its result is reported as All.
    auto load = _status->LoadStatusAsync(nullptr);
    ASSERT_TRUE(RunUntil([&] { return load.IsCompleted(); }));
    EXPECT_EQ(load.Result(), UserAccountStatus(true, false));
    EXPECT_EQ(StatusRequests(), 2u);
    ASSERT_EQ(_updates.size(), 1u);
    EXPECT_EQ(_updates[0].Updates, Property::All);
}

TEST_F(AccountStatusTest, TheEndOfTheSessionForgetsTheStatusAndCancelsAWaitingLoad) {
    // The fetch stays open for the whole session, so the load can end in no other way than through
    // the disconnect.
    AnswerStatusWith(test::MainServer::Reaction::Never());
    Connect();
    ASSERT_TRUE(RunUntil([&] { return StatusRequests() == 1; }));
    auto load = _status->LoadStatusAsync(nullptr);
    // Gives the load time to complete or to send a request of its own, which the checks around the
    // disconnect would then show.
    RunUntil([] { return false; }, 50ms);
    ASSERT_FALSE(load.IsCompleted());

    _session->Disconnect();
    ASSERT_TRUE(RunUntil([&] { return load.IsCompleted(); }));
    // The cancelled load is complete, and reading its result throws instead of giving an empty
    // status.
    EXPECT_THROW(load.Result(), base::OperationCanceledException);
    EXPECT_FALSE(_status->Status());
    EXPECT_EQ(StatusRequests(), 1u) << "the waiting load sent nothing of its own";
}

TEST_F(AccountStatusTest, TheVerificationAddressIsAskedOfTheServerAndItsFailuresReachTheCaller) {
    // Connecting still starts the status fetch, so it gets an answer here although the test is
    // about the address.
    AnswerStatusWith(
        test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("periphery_status_required")));
    // Two reactions under one tag: the first request gets the address, the second the error.
    _server.React(socket::ClientServiceType::User, kUrlTag,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::User, Fixture("periphery_verify_age_url")));
    _server.React(socket::ClientServiceType::User, kUrlTag, test::MainServer::Reaction::Error({.message = "no flow"}));
    Connect();

    auto url = _status->GenerateVerifyAgeUrl(nullptr);
    ASSERT_TRUE(RunUntil([&] { return url.IsCompleted(); }));
    EXPECT_EQ(url.Result(), "https://verify.example.test/age?case=17");

    auto failed = _status->GenerateVerifyAgeUrl(nullptr);
    ASSERT_TRUE(RunUntil([&] { return failed.IsCompleted(); }));
    // Unlike a failed status load, which yields nothing, this failure comes out when the caller
    // reads the result.
    EXPECT_ANY_THROW(failed.Result());
}

}  // namespace
}  // namespace ql
