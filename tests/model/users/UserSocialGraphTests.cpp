// Follows, friends and blocks against the loopback main server: pages by
// number stop at what one byte holds, cursors go out only when given, users
// land in the cache once per id, and a block marks the cached user before
// it is announced.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/users/UserProfile.h"
#include "model/users/UserStatus.h"
#include "tests/model/users/SocialSessionTest.h"
#include "tests/model/users/UserFixture.h"

namespace ql::test {
namespace {

// The same ids are stored in the recorded answers: "online_friends", for one, lists kBea and then
// kAnn. Changing an id here without its fixtures breaks the comparisons.
const std::string kAnn = "5f00000000000000000000a1";
const std::string kBea = "5f00000000000000000000b2";
const std::string kCid = "5f00000000000000000000c3";

using GraphTest = SocialSessionTest;

// Keeps the order of the input, so comparing the result also checks the order in which the server
// listed the users.
std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::vector<std::string> ids;
    for (const auto& user : users)
        ids.push_back(user->Id());
    return ids;
}

// The same for statuses. Each one must carry a user: a status read from a table without one
// returns null from GetUser(), which is dereferenced here.
std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<UserStatus>>& statuses) {
    std::vector<std::string> ids;
    for (const auto& status : statuses)
        ids.push_back(status->GetUser()->Id());
    return ids;
}

TEST_F(GraphTest, PagesByNumberGoOutAsGivenWithinOneByteAndAreRefusedBeyondIt) {
    // One byte holds 0 to 255: 256 would go out as 0, and a caller paging
    // while HasMore holds would start over for ever.
    struct Case {
        int page;
        bool sent;
    };
    // 255 is the last page that fits and 256 the first that doesn't. Cut down to one byte, 300
    // would go out as 44 and -1 as 255, both of them valid-looking pages, which is why they have
    // to be refused and not converted.
    const std::vector<Case> cases{{0, true}, {3, true}, {255, true}, {256, false}, {300, false}, {-1, false}};
    // One answer of each kind is registered for three accepted pages, so this test counts on the
    // server using it again.
    AnswerUser(UserTag<user_wire::GetOnlineFriendsRequest>(), "online_friends");
    AnswerFeed(FeedTag<feed_wire::GetFriendsRequest>(), "friends_first");

    // Filled from the accepted cases as they run, so the expected log follows the table when a row
    // is added.
    std::vector<int> sentPages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.sent) {
            EXPECT_NO_THROW(Finish(_users->GetOnlineFriendsAsync(nullptr, c.page)));
            EXPECT_NO_THROW(Finish(_users->GetFriendsAsync(nullptr, kAnn, c.page)));
            sentPages.push_back(c.page);
        } else {
            // The call and the wait both sit inside the macro, so the exception counts whether it
            // leaves the call itself or the finished task.
            EXPECT_THROW(Finish(_users->GetOnlineFriendsAsync(nullptr, c.page)),
                         base::ArgumentOutOfRangeException);
            EXPECT_THROW(Finish(_users->GetFriendsAsync(nullptr, kAnn, c.page)),
                         base::ArgumentOutOfRangeException);
        }
    }

    // Both logs must read 0, 3, 255. A refused page that was sent after all would add an entry,
    // even if its number had been wrapped into range.
    std::vector<int> online, friends;
    for (const auto* request : ReceivedUser<user_wire::GetOnlineFriendsRequest>())
        online.push_back(request->page());
    for (const auto* request : ReceivedFeed<feed_wire::GetFriendsRequest>()) {
        friends.push_back(request->page());
        EXPECT_EQ(request->user_id()->str(), kAnn);
    }
    EXPECT_EQ(online, sentPages);
    EXPECT_EQ(friends, sentPages);
}

TEST_F(GraphTest, OnlineFriendsAreTheCachedUsersInTheAnswersOrder) {
    AnswerUser(UserTag<user_wire::GetOnlineFriendsRequest>(), "online_friends");
    // Ann is cached before the request, Bea is not, so one answer covers both a user already known
    // and one first met in the list.
    const auto known = _users->GetUser(UserTable({.Id = kAnn, .Name = "ann"}).As<fbs::user::User>());

    const auto page = Finish(_users->GetOnlineFriendsAsync(nullptr, 0));

    EXPECT_EQ(IdsOf(page.Friends), (std::vector<std::string>{kBea, kAnn}));
    EXPECT_TRUE(page.HasMore);
    // Compares pointers: the answer's second entry has to resolve to the object cached above, not
    // to a new one with the same id.
    EXPECT_EQ(page.Friends.at(1), known);
    // Bea was unknown until now, so the answer itself must have put her in the cache.
    EXPECT_EQ(Cached(kBea), page.Friends.at(0));
}

TEST_F(GraphTest, TwoFriendPagesWithTheSameUserShareOneUserObject) {
    AnswerFeed(FeedTag<feed_wire::GetFriendsRequest>(), "friends_first");
    // Answers are taken in the order they are registered, so this one belongs to the second call.
    AnswerFeed(FeedTag<feed_wire::GetFriendsRequest>(), "friends_last");

    const auto first = Finish(_users->GetFriendsAsync(nullptr, kCid, 0));
    const auto last = Finish(_users->GetFriendsAsync(nullptr, kCid, 1));

    EXPECT_EQ(IdsOf(first.Friends), (std::vector<std::string>{kAnn, kBea}));
    EXPECT_TRUE(first.HasMore);
    EXPECT_EQ(IdsOf(last.Friends), (std::vector<std::string>{kBea}));
    EXPECT_FALSE(last.HasMore);
    EXPECT_NE(first.Friends.at(1), last.Friends.at(0)) << "each page has statuses of its own";
    // Bea is second on the first page and first on the last one. The statuses differ, but both
    // must point to the one cached user, or a later change to her would reach only one page.
    EXPECT_EQ(first.Friends.at(1)->GetUser(), last.Friends.at(0)->GetUser());
    EXPECT_EQ(first.Friends.at(1)->FollowState(), UserFollowState::Friends);
}

TEST_F(GraphTest, CursorsGoOutOnlyWhenGiven) {
    // Each list is asked for twice, once without a cursor and once with one, so each needs two
    // answers. For blocked users the order matters: the first answer carries a next cursor and the
    // second has none.
    AnswerFeed(FeedTag<feed_wire::GetFollowsRequest>(), "follows");
    AnswerFeed(FeedTag<feed_wire::GetFollowsRequest>(), "follows");
    AnswerFeed(FeedTag<feed_wire::GetFollowRequestsRequest>(), "follow_requests");
    AnswerFeed(FeedTag<feed_wire::GetFollowRequestsRequest>(), "follow_requests");
    AnswerUser(UserTag<user_wire::GetBlockedUsersRequest>(), "blocked_more");
    AnswerUser(UserTag<user_wire::GetBlockedUsersRequest>(), "blocked_last");

    const auto followers = Finish(_users->GetFollowsAsync(nullptr, kAnn, true, std::nullopt));
    const auto following = Finish(_users->GetFollowsAsync(nullptr, kAnn, false, kBea));
    const auto requests = Finish(_users->GetFollowRequests(nullptr, std::nullopt));
    Finish(_users->GetFollowRequests(nullptr, kCid));
    const auto blocked = Finish(_users->GetBlockedUsers(nullptr, std::nullopt));
    // Pages on with the cursor the first answer gave, the way a caller would. Here it is kCid,
    // which is also the last user on that page.
    const auto blockedLast = Finish(_users->GetBlockedUsers(nullptr, *blocked.NextCursor));

    // Both directions get the same recorded answer, so equal lists say nothing about the flag.
    // Only the requests checked below show that followers and following were asked for
    // differently.
    EXPECT_EQ(IdsOf(followers), (std::vector<std::string>{kCid, kAnn}));
    EXPECT_EQ(IdsOf(following), (std::vector<std::string>{kCid, kAnn}));
    EXPECT_EQ(IdsOf(requests), (std::vector<std::string>{kCid, kBea}));
    EXPECT_EQ(IdsOf(blocked.Users), (std::vector<std::string>{kAnn, kCid}));
    EXPECT_EQ(blocked.NextCursor, kCid) << "the server's cursor, unchanged";
    EXPECT_EQ(IdsOf(blockedLast.Users), (std::vector<std::string>{kBea}));
    // No next cursor marks the last page, which is how a caller knows when to stop.
    EXPECT_EQ(blockedLast.NextCursor, std::nullopt);

    const auto follows = ReceivedFeed<feed_wire::GetFollowsRequest>();
    ASSERT_EQ(follows.size(), 2u);
    EXPECT_EQ(follows[0]->user_id()->str(), kAnn);
    EXPECT_TRUE(follows[0]->is_followers());
    // An omitted cursor must be a missing field, which reads as null. An empty string would still
    // be a cursor as far as the server can tell.
    EXPECT_FALSE(follows[0]->last_user_id());
    EXPECT_FALSE(follows[1]->is_followers());
    ASSERT_TRUE(follows[1]->last_user_id());
    EXPECT_EQ(follows[1]->last_user_id()->str(), kBea);

    const auto followRequests = ReceivedFeed<feed_wire::GetFollowRequestsRequest>();
    ASSERT_EQ(followRequests.size(), 2u);
    EXPECT_FALSE(followRequests[0]->last_user_id());
    // The flag has to stay false with and without a cursor, so paging doesn't switch to another
    // list.
    EXPECT_FALSE(followRequests[0]->to_others());
    ASSERT_TRUE(followRequests[1]->last_user_id());
    EXPECT_EQ(followRequests[1]->last_user_id()->str(), kCid);
    EXPECT_FALSE(followRequests[1]->to_others());

    const auto blockedPages = ReceivedUser<user_wire::GetBlockedUsersRequest>();
    ASSERT_EQ(blockedPages.size(), 2u);
    // Null on the first page and the returned cursor on the second, which shows that it went back
    // to the server unaltered.
    EXPECT_FALSE(blockedPages[0]->last_blocked_id());
    ASSERT_TRUE(blockedPages[1]->last_blocked_id());
    EXPECT_EQ(blockedPages[1]->last_blocked_id()->str(), kCid);
}

TEST_F(GraphTest, FollowRequestsAndAnswersCarryTheUserAndTheFlag) {
    // One answer for each call below. Both follow calls get the same recording, so the outcome is
    // checked only for the call that asks to follow, and the other is judged by its request.
    AnswerFeed(FeedTag<feed_wire::FollowUserRequest>(), "follow_requested");
    AnswerFeed(FeedTag<feed_wire::FollowUserRequest>(), "follow_requested");
    AnswerFeed(FeedTag<feed_wire::RespondToFollowRequestRequest>(), "responded");
    AnswerFeed(FeedTag<feed_wire::RespondToFollowRequestRequest>(), "responded");
    AnswerFeed(FeedTag<feed_wire::RemoveFollowerRequest>(), "follower_removed");

    EXPECT_EQ(Finish(_users->RequestFollow(nullptr, kBea, true)), FollowOutcomeType::FollowRequestSent);
    Finish(_users->RequestFollow(nullptr, kCid, false));
    Finish(_users->RespondToFollowRequest(nullptr, kAnn, true));
    Finish(_users->RespondToFollowRequest(nullptr, kCid, false));
    Finish(_users->RemoveFollowerAsync(kBea));

    // The two calls differ in both user and flag: kBea with true, kCid with false. A flag that was
    // fixed or inverted, or a mixed-up user, fails at least one of the checks.
    const auto follows = ReceivedFeed<feed_wire::FollowUserRequest>();
    ASSERT_EQ(follows.size(), 2u);
    EXPECT_EQ(follows[0]->user_id()->str(), kBea);
    EXPECT_TRUE(follows[0]->follow());
    EXPECT_EQ(follows[1]->user_id()->str(), kCid);
    EXPECT_FALSE(follows[1]->follow());
    const auto answers = ReceivedFeed<feed_wire::RespondToFollowRequestRequest>();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->user_id()->str(), kAnn);
    EXPECT_TRUE(answers[0]->accept());
    EXPECT_EQ(answers[1]->user_id()->str(), kCid);
    EXPECT_FALSE(answers[1]->accept());
    const auto removals = ReceivedFeed<feed_wire::RemoveFollowerRequest>();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->user_id()->str(), kBea);
}

TEST_F(GraphTest, ABlockMarksTheCachedUserAsTheServerSaysThenAnnouncesTheFlagAskedFor) {
    using Kind = Event::Kind;
    // One row is a cached state, the flag asked for and the server's answer. The flag asked for
    // and the state answered are kept apart because they may disagree.
    struct Case {
        const char* name;
        bool cachedBlocked;
        bool asked;
        const char* answer;
        bool updated;  // UserUpdated with Blocked comes first
    };
    // In the last row the cached bit is false, false is asked for and the server answers blocked.
    // The bit turns true, so BlockedBitUpdated comes with true, followed by UserBlocked with
    // false. In "block again" the bit is true already, so only UserBlocked is raised.
    const std::vector<Case> cases{
        {"block", false, true, "block_blocked", true},
        {"block again", true, true, "block_blocked", false},
        {"unblock", true, false, "block_unblocked", true},
        {"unblock the server refuses", false, false, "block_blocked", true},
    };
    // The server takes its answers in the order given.
    for (const auto& c : cases)
        AnswerUser(UserTag<user_wire::BlockUserRequest>(), c.answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bea = _users->GetUser(UserTable({.Id = kBea, .Name = "bea"}).As<fbs::user::User>());
        // The same cached object serves every row and keeps the state the previous row left, so
        // each row sets its own start. The events are cleared afterwards so that this preparation
        // isn't counted.
        bea->UpdateBlocked(c.cachedBlocked);
        _events.clear();

        const auto profile = Finish(_users->BlockUserAsync(nullptr, kBea, c.asked));

        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->Status()->GetUser(), bea);
        std::vector<Event> expected;
        // Derived from the fixture's name, so a new answer in the table has to be one of the two
        // names used here or this line must learn about it.
        const bool serverBlocked = std::string(c.answer) == "block_blocked";
        if (c.updated)
            expected.push_back({Kind::BlockedBitUpdated, bea.get(), serverBlocked});
        expected.push_back({Kind::UserBlocked, bea.get(), c.asked});
        EXPECT_EQ(_events, expected);
        // The cached bit follows the server's answer, even where that contradicts the flag asked
        // for.
        EXPECT_EQ(bea->IsBlocked(), serverBlocked);
        // The log grows with each row, so the request of this row is the last one.
        const auto sent = ReceivedUser<user_wire::BlockUserRequest>();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back()->user_id()->str(), kBea);
        EXPECT_EQ(sent.back()->block(), c.asked);
    }
}

TEST_F(GraphTest, ABlockOfAnUncachedUserMarksTheUserTheProfileCached) {
    // Nothing is cached beforehand: the user object comes into being while the answer's profile is
    // read, and only then can it be marked.
    AnswerUser(UserTag<user_wire::BlockUserRequest>(), "block_blocked");

    const auto profile = Finish(_users->BlockUserAsync(nullptr, kBea, true));

    const auto bea = profile->Status()->GetUser();
    EXPECT_EQ(Cached(kBea), bea);
    EXPECT_TRUE(bea->IsBlocked());
    // The update is raised here too, so a user first met through the answer goes from unblocked to
    // blocked instead of arriving already marked.
    EXPECT_EQ(_events, (std::vector<Event>{{Event::Kind::BlockedBitUpdated, bea.get(), true},
                                           {Event::Kind::UserBlocked, bea.get(), true}}));
}

TEST_F(GraphTest, ABlockAnswerWithoutItsProfilesUserOrWithAnErrorFailsAndAnnouncesNothing) {
    // Cached in advance so that a bit changed before the failure would be visible at the end.
    const auto bea = _users->GetUser(UserTable({.Id = kBea, .Name = "bea"}).As<fbs::user::User>());
    // The three answers are used up in this order: one without a profile, one whose profile has no
    // user, and an error from the server.
    AnswerUser(UserTag<user_wire::BlockUserRequest>(), "block_no_profile");
    AnswerUser(UserTag<user_wire::BlockUserRequest>(), "block_no_user");
    _server.React(socket_fbs::ClientServiceType::User, UserTag<user_wire::BlockUserRequest>(),
                  MainServer::Reaction::Error({.message = "nope"}));

    EXPECT_THROW(Finish(_users->BlockUserAsync(nullptr, kBea, true)), base::InvalidOperationException);
    EXPECT_THROW(Finish(_users->BlockUserAsync(nullptr, kBea, true)), base::InvalidOperationException);
    // Only the fact that the server's error reaches the caller is fixed here, not its exception
    // type.
    EXPECT_ANY_THROW(Finish(_users->BlockUserAsync(nullptr, kBea, true)));

    EXPECT_TRUE(_events.empty());
    EXPECT_FALSE(bea->IsBlocked());
    // All three requests did go out, so the failures come from the answers and not from a refusal
    // before sending.
    EXPECT_EQ(ReceivedUser<user_wire::BlockUserRequest>().size(), 3u);
}

}  // namespace
}  // namespace ql::test
