// The user manager's activity list over the real session, signed in against
// the loopback main server: the page asked for, the rows and pinned entries
// in the server's order, pinned entries that cannot be read passed over
// alone with one exception line each, and a row that cannot be read failing
// the page.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/networking/ServerErrorException.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "engine/Debug.h"
#include "model/users/UserManager.h"
#include "model/users/activities/ActivitiesResponse.h"
#include "model/users/activities/Activity.h"
#include "model/users/activities/PinnedActivity.h"
#include "model/worlds/WorldInfo.h"
#include "protocol/Socket_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/users/SignedInFixture.h"

namespace ql {
namespace {

namespace socket = fbs::networking::socket;
namespace user_socket = fbs::networking::socket::user;

// Drives UserManager's activity request through a connected session and checks both ends: what the
// server received and what the caller got back. Each test queues its answers, connects, asks for a
// page and pumps the loop until the task is done; this tag ties the queued answers and the
// recorded requests to the one request type. Failures have two outcomes: a pinned entry that
// cannot be read costs only itself and leaves a line in the engine log, while a bad row or a
// server error is thrown from the task's result.
constexpr auto kActivitiesTag = static_cast<uint8_t>(user_socket::AnyClientContent::GetActivitiesRequestV2);

class UserActivitiesTest : public test::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // Bound after the base set-up and before any test calls Connect, so the manager is in
        // place when the session signs in.
        _users = BindNow<UserManager>();
    }
    void UnbindOwn() override { _users->Unbind(); }

    // Queues one reaction for the activities request. Calls add up and are used in order, one per
    // request, which the last test relies on.
    void AnswerWith(test::MainServer::Reaction reaction) {
        _server.React(socket::ClientServiceType::User, kActivitiesTag, std::move(reaction));
    }
    void AnswerWith(const std::string& fixture) {
        AnswerWith(test::MainServer::Reaction::Answer(socket::ServerServiceType::User,
                                                      test::UserFixtureBytes(fixture)));
    }
    // Runs the loop until the task has finished and hands it back without reading it. A failed
    // task is completed as well, so its exception comes out only when the caller takes Result().
    base::Task<ActivitiesResponse> Get(int page) {
        auto task = _users->GetActivitiesAsync(nullptr, page);
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        return task;
    }
    // The exception lines recorded so far, which is where a skipped pinned entry shows, since the
    // caller's response gives no sign of it.
    std::vector<std::string> ExceptionLines() const { return _engineLog.Messages(engine::LogType::Exception); }
    std::shared_ptr<User> Cached(const std::string& id) {
        std::shared_ptr<User> user;
        EXPECT_TRUE(_users->TryGetUser(id, user)) << id;
        return user;
    }

    std::shared_ptr<UserManager> _users;
    engine::LogRecorder _engineLog;
};

TEST_F(UserActivitiesTest, APageAsksForItsNumberAndSkipsOnlyThePinnedKindItDoesNotKnow) {
    AnswerWith("activities_answer_page");
    Connect();
    const auto response = Get(3).Result();

    const auto sent = _server.ReceivedOf(socket::ClientServiceType::User, kActivitiesTag);
    ASSERT_EQ(sent.size(), 1u);
    // Points into the payload held by sent, which therefore has to stay in scope. The accessor
    // gives null if the content is of another type, hence the ASSERT before the page is read.
    const auto* request = flatbuffers::GetRoot<user_socket::ClientContent>(sent[0].payload.data())
                              ->content_as_GetActivitiesRequestV2();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->page(), 3);

    ASSERT_EQ(response.PinnedActivities.size(), 2u) << "the entry of tag 5 is left out, the others kept";
    // The response holds the entries by their base type, so the cast both checks the order and
    // gives access to the kind's own getters.
    const auto requests = std::dynamic_pointer_cast<const PinnedActivityFollowRequestsCount>(response.PinnedActivities[0]);
    ASSERT_TRUE(requests);
    EXPECT_EQ(requests->Count(), 2u);
    const auto grab = std::dynamic_pointer_cast<const PinnedActivityGrabToClaim>(response.PinnedActivities[1]);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->Amount(), 250u);

    ASSERT_EQ(response.Activities.size(), 2u);
    EXPECT_EQ(response.Activities[0]->Id(), "6b315928000000000000a001");
    EXPECT_EQ(response.Activities[0]->GetActivityType(), ActivityType::FollowRequest);
    EXPECT_TRUE(response.Activities[0]->IsFollower());
    EXPECT_EQ(response.Activities[1]->GetActivityType(), ActivityType::WorldCreated);
    ASSERT_TRUE(response.Activities[1]->World());
    EXPECT_EQ(response.Activities[1]->World()->Id(), "w-harbor");
    EXPECT_TRUE(response.HasMore);

    // Compared by address below: the pinned entry and the row are read separately, yet both have
    // to lead to the manager's one object for this id.
    const auto bea = Cached("5f00000000000000000000b2");
    EXPECT_EQ(requests->GetUser(), bea) << "the pinned requester and the row's user are one cached user";
    EXPECT_EQ(response.Activities[0]->GetUser(), bea);

    const auto lines = ExceptionLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("5 data type not supported"), std::string::npos) << lines[0];
}

TEST_F(UserActivitiesTest, PinnedEntriesThatCannotBeReadArePassedOverOneByOne) {
    // A known kind without its table, and a contact without its user's
    // status, beside one that reads.
    AnswerWith("activities_answer_unreadable_pinned");
    Connect();
    const auto response = Get(0).Result();

    ASSERT_EQ(response.PinnedActivities.size(), 1u);
    const auto invitee = std::dynamic_pointer_cast<const PinnedActivityInviteeJoined>(response.PinnedActivities[0]);
    ASSERT_TRUE(invitee);
    EXPECT_TRUE(invitee->IsNew());
    // A missing invitee is no reason to skip the entry, unlike a missing table: it is kept, with a
    // null user.
    EXPECT_FALSE(invitee->Invitee());
    ASSERT_EQ(response.Activities.size(), 1u);
    EXPECT_EQ(response.Activities[0]->GetActivityType(), ActivityType::Followed);
    EXPECT_FALSE(response.HasMore);

    const auto lines = ExceptionLines();
    // Three pinned entries go in, one is kept and two are logged, so a failure does not end the
    // reading of those after it.
    ASSERT_EQ(lines.size(), 2u) << "one line per entry passed over";
    for (const auto& line : lines)
        EXPECT_NE(line.find("InvalidOperationException"), std::string::npos) << line;
}

TEST_F(UserActivitiesTest, AnEmptyAnswerGivesTwoEmptyListsAndNoNextPage) {
    AnswerWith("activities_answer_empty");
    Connect();
    const auto response = Get(0).Result();
    EXPECT_TRUE(response.Activities.empty());
    EXPECT_TRUE(response.PinnedActivities.empty());
    EXPECT_FALSE(response.HasMore);
    // Empty lists are a normal answer and must not leave anything in the exception log.
    EXPECT_TRUE(ExceptionLines().empty());
}

TEST_F(UserActivitiesTest, ARowThatCannotBeReadOrAServerErrorFailsThePage) {
    // Order matters: this answer serves Get(0) and the error queued next serves Get(1).
    AnswerWith("activities_answer_world_without_address");
    AnswerWith(test::MainServer::Reaction::Error({.message = "activities are down"}));
    Connect();
    // Unlike a pinned entry, a row is not skipped: its exception fails the whole page and reaches
    // the caller through Result().
    EXPECT_THROW(Get(0).Result(), base::InvalidOperationException) << "a world row without its room address";
    EXPECT_THROW(Get(1).Result(), ServerErrorException);
    // Two calls, two requests: the first failure neither triggers a retry nor keeps the next page
    // from being asked for.
    EXPECT_EQ(_server.ReceivedOf(socket::ClientServiceType::User, kActivitiesTag).size(), 2u);
}

}  // namespace
}  // namespace ql
