// The user search, suggestions, friend finding and lookups against the
// loopback main server: lists the answer does not fill stay none and empty
// ones stay empty, the suggestions are a search with a present empty text,
// optional fields go out only when given, and a user met in two lookups is
// one object.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/UserStatus.h"
#include "tests/model/items/TestDescriptorProvider.h"
#include "tests/model/users/SocialSessionTest.h"

namespace ql::test {
namespace {

// These three ids also occur in the stored answers the tests name, so they cannot be changed here
// alone.
const std::string kAnn = "5f00000000000000000000a1";
const std::string kBea = "5f00000000000000000000b2";
const std::string kCid = "5f00000000000000000000c3";

using SearchTest = SocialSessionTest;

// None and an empty list both come back as an empty vector. Tests that must tell the two apart
// check the optional itself.
std::vector<std::string> IdsOf(const std::optional<std::vector<std::shared_ptr<UserStatus>>>& statuses) {
    std::vector<std::string> ids;
    if (statuses)
        for (const auto& status : *statuses)
            ids.push_back(status->GetUser()->Id());
    return ids;
}

std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::vector<std::string> ids;
    for (const auto& user : users)
        ids.push_back(user->Id());
    return ids;
}

TEST_F(SearchTest, ASearchFillsItsThreeListsInTheAnswersOrder) {
    // Queued answers are used in the order they were added: the first search gets "search" and the
    // second "search_plain". Both are queued before a request goes out.
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "search");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "search_plain");

    const auto result = Finish(_users->SearchUsersAsync(nullptr, "be", 2));
    const auto plain = Finish(_users->SearchUsersAsync(nullptr, "an", 0));

    EXPECT_EQ(IdsOf(result.Recent()), (std::vector<std::string>{kCid}));
    EXPECT_EQ(IdsOf(result.SearchResult()), (std::vector<std::string>{kAnn, kBea}));
    ASSERT_TRUE(result.Suggested());
    ASSERT_EQ(result.Suggested()->size(), 1u);
    const auto& suggestion = result.Suggested()->at(0);
    // Compares pointers, not ids. The same user appears in the suggested and the recent list, and
    // both must lead to one shared object.
    EXPECT_EQ(suggestion->UserStatus()->GetUser(), result.Recent()->at(0)->GetUser()) << "one user per id";
    EXPECT_TRUE(result.HasMore());

    EXPECT_EQ(IdsOf(plain.SearchResult()), (std::vector<std::string>{kAnn}));
    // The optional is asserted first because IdsOf would hide the difference between a missing
    // list and an empty one.
    ASSERT_TRUE(plain.Recent());
    EXPECT_TRUE(plain.Recent()->empty());
    ASSERT_TRUE(plain.Suggested()) << "no suggestions is an empty list, not none";
    EXPECT_TRUE(plain.Suggested()->empty());
    EXPECT_FALSE(plain.HasMore());

    const auto sent = ReceivedFeed<feed_wire::SearchUsersRequest>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->text()->str(), "be");
    EXPECT_EQ(sent[0]->page(), 2);
    EXPECT_EQ(sent[1]->text()->str(), "an");
    EXPECT_EQ(sent[1]->page(), 0);
}

TEST_F(SearchTest, SuggestionsAreASearchWithAnEmptyTextAndKeepOnlyTheSuggested) {
    // One answer for each of the three calls below, in call order. The last has search results but
    // no suggestions.
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "suggestions");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "suggestions");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "search_plain");

    const auto page = Finish(_users->GetSuggestedFollowersAsync(nullptr, 4));
    // Asks for page 0 and takes the first suggestion of the list, here kBea.
    const auto first = Finish(_users->GetSuggestedFollowerAsync(nullptr));
    // With no suggestions the result is null. The answer does contain a search result, kAnn, but
    // it is not used in place of a suggestion.
    const auto none = Finish(_users->GetSuggestedFollowerAsync(nullptr));

    EXPECT_FALSE(page.Recent());
    EXPECT_FALSE(page.SearchResult());
    ASSERT_TRUE(page.Suggested());
    ASSERT_EQ(page.Suggested()->size(), 2u);
    EXPECT_EQ(page.Suggested()->at(0)->UserStatus()->GetUser()->Id(), kBea);
    EXPECT_EQ(page.Suggested()->at(1)->UserStatus()->GetUser()->Id(), kAnn);
    EXPECT_FALSE(page.Suggested()->at(1)->Posts()) << "an empty posts vector is no posts";
    EXPECT_TRUE(page.HasMore()) << "so the caller asks for the next page";
    ASSERT_TRUE(first);
    EXPECT_EQ(first->UserStatus()->GetUser()->Id(), kBea);
    EXPECT_FALSE(none);

    const auto sent = ReceivedFeed<feed_wire::SearchUsersRequest>();
    ASSERT_EQ(sent.size(), 3u);
    // The page given by the caller goes out unchanged, while the single-suggestion call asks for
    // page 0 each time.
    const std::vector<int> pages{4, 0, 0};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Presence is asserted apart from the value, since a missing text and an empty one are
        // different requests on the wire.
        ASSERT_TRUE(sent[i]->text()) << "the empty text is written";
        EXPECT_EQ(sent[i]->text()->str(), "");
        EXPECT_EQ(sent[i]->page(), pages[i]);
    }
}

TEST_F(SearchTest, ASuggestionWithoutItsUserFailsTheRequest) {
    // Each call uses up one answer, so the same broken one is queued three times. The error has to
    // reach the caller through the plain search and both suggestion calls.
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "suggestion_without_user");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "suggestion_without_user");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "suggestion_without_user");

    EXPECT_THROW(Finish(_users->SearchUsersAsync(nullptr, "x", 0)), base::InvalidOperationException);
    EXPECT_THROW(Finish(_users->GetSuggestedFollowersAsync(nullptr, 0)), base::InvalidOperationException);
    EXPECT_THROW(Finish(_users->GetSuggestedFollowerAsync(nullptr)), base::InvalidOperationException);
}

TEST_F(SearchTest, FriendFindingSendsTheQueryAndCursorOnlyWhenGivenAndReturnsTheNextCursor) {
    struct Case {
        std::optional<std::string> query;
        std::optional<std::string> page;
        FriendSuggestionType type;
        const char* answer;
        std::optional<std::string> next;
    };
    // The first two cases follow a paged read: the first returns "page-2", the second sends it
    // back and gets no further cursor. The second also has an empty query, which must still be
    // written, unlike the missing one in the first.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, FriendSuggestionType::Recommended, "find_friends", "page-2"},
        {"", "page-2", FriendSuggestionType::Contact, "find_friends_last", std::nullopt},
        {"bea", std::nullopt, FriendSuggestionType::Contact, "find_friends", "page-2"},
    };
    // All answers are queued up front in case order, so pages[i], sent[i] and cases[i] belong
    // together.
    for (const auto& c : cases)
        AnswerUser(UserTag<user_wire::FindFriendsRequest>(), c.answer);

    std::vector<FriendSuggestionsPage> pages;
    for (const auto& c : cases)
        pages.push_back(Finish(_users->FindFriendsAsync(nullptr, c.query, c.page, c.type)));

    const auto sent = ReceivedUser<user_wire::FindFriendsRequest>();
    ASSERT_EQ(sent.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // A null wire string becomes nullopt, so the comparison separates a field left out from
        // one written as "".
        EXPECT_EQ(sent[i]->query() ? std::optional<std::string>(sent[i]->query()->str()) : std::nullopt,
                  c.query);
        EXPECT_EQ(sent[i]->page() ? std::optional<std::string>(sent[i]->page()->str()) : std::nullopt,
                  c.page);
        // The model and the wire have separate enums. Comparing their numbers holds them to the
        // same numbering.
        EXPECT_EQ(static_cast<int>(sent[i]->type()), static_cast<int>(c.type));
        EXPECT_EQ(pages[i].NextPageId, c.next);
    }
    ASSERT_EQ(pages[0].Suggestions.size(), 2u);
    EXPECT_TRUE(pages[1].Suggestions.empty());
    EXPECT_EQ(pages[0].Suggestions[0]->Status()->GetUser()->Id(), kBea);
    EXPECT_EQ(pages[0].Suggestions[1]->Status()->GetUser()->Id(), kCid);
    // Cases 0 and 2 receive the same answer, so the second reading of kBea must find the cached
    // user and not make another.
    EXPECT_EQ(pages[0].Suggestions[0]->Status()->GetUser(), pages[2].Suggestions[0]->Status()->GetUser());
}

TEST_F(SearchTest, AutocompleteSendsTheIdsOnlyWhenGivenAndMeetsTheBatchLookupsUsers) {
    // No list, an empty list and a filled one. The empty list must go out as a present vector
    // without entries, not be dropped like the first.
    const std::vector<std::optional<std::vector<std::string>>> idLists{
        std::nullopt, std::vector<std::string>{}, std::vector<std::string>{kCid, kAnn}};
    // Each of the three calls gets the same answer, so only the requests differ between them.
    for (std::size_t i = 0; i < idLists.size(); ++i)
        AnswerUser(UserTag<user_wire::AutocompleteUsersRequest>(), "autocomplete");
    AnswerUser(UserTag<user_wire::GetBatchUsersRequest>(), "batch_users");

    std::vector<std::vector<std::shared_ptr<User>>> completions;
    for (const auto& ids : idLists)
        completions.push_back(Finish(_users->AutocompleteUsers(nullptr, "b", ids)));
    const auto batch = Finish(_users->GetBatchUsers(nullptr, {kCid, kBea}));

    const auto sent = ReceivedUser<user_wire::AutocompleteUsersRequest>();
    ASSERT_EQ(sent.size(), idLists.size());
    for (std::size_t i = 0; i < idLists.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i]->search_string()->str(), "b");
        // An ASSERT, because the loop below dereferences the vector whenever ids were given.
        ASSERT_EQ(sent[i]->user_ids() != nullptr, idLists[i].has_value());
        if (idLists[i]) {
            std::vector<std::string> written;
            for (const auto* id : *sent[i]->user_ids())
                written.push_back(id->str());
            EXPECT_EQ(written, *idLists[i]);
        }
        // The completions keep the answer's order, whichever ids were sent.
        EXPECT_EQ(IdsOf(completions[i]), (std::vector<std::string>{kBea, kAnn}));
    }
    const auto lookups = ReceivedUser<user_wire::GetBatchUsersRequest>();
    ASSERT_EQ(lookups.size(), 1u);
    std::vector<std::string> asked;
    for (const auto* id : *lookups[0]->user_ids())
        asked.push_back(id->str());
    EXPECT_EQ(asked, (std::vector<std::string>{kCid, kBea}));
    EXPECT_EQ(IdsOf(batch), (std::vector<std::string>{kCid, kBea}));
    // Entry 1 of the batch and entry 0 of the first completion are both kBea. Two different
    // requests delivered her, yet both hold the same object.
    EXPECT_EQ(batch[1], completions[0][0]) << "one user per id";
    EXPECT_EQ(completions[0][0], completions[2][0]);
}

TEST_F(SearchTest, RecentUsersComeAsStatusesAndASuggestionIsRemovedByItsUser) {
    AnswerUser(UserTag<user_wire::GetRecentUsersRequest>(), "recent_users");
    AnswerUser(UserTag<user_wire::RemoveFriendSuggestionRequest>(), "suggestion_removed");

    const auto recent = Finish(_users->GetRecentUsersAsync(nullptr));
    // Waiting for the task also means the server has recorded the removal before it is read back
    // below.
    Finish(_users->RemoveFriendSuggestionAsync(nullptr, kBea));

    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0]->GetUser()->Id(), kAnn);
    EXPECT_EQ(recent[0]->FollowState(), UserFollowState::Follower);
    EXPECT_EQ(recent[1]->GetUser()->Id(), kCid);
    // The user in the status is the one in the cache, so later updates to it show in this list
    // too.
    EXPECT_EQ(Cached(kAnn), recent[0]->GetUser());
    EXPECT_EQ(ReceivedUser<user_wire::GetRecentUsersRequest>().size(), 1u);
    const auto removals = ReceivedUser<user_wire::RemoveFriendSuggestionRequest>();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0]->user_id()->str(), kBea);
}

TEST_F(SearchTest, TheDescriptorsOfStatusAnswersReachTheProvider) {
    // Registered before the first request, so that descriptors arriving with the answers find it.
    const auto provider = std::make_shared<TestDescriptorProvider>();
    ModuleInjector::RegisterModule(provider);
    AnswerFeed(FeedTag<feed_wire::GetFriendsRequest>(), "friends_last");
    AnswerFeed(FeedTag<feed_wire::GetFollowsRequest>(), "follows");
    AnswerFeed(FeedTag<feed_wire::SearchUsersRequest>(), "search_plain");
    AnswerUser(UserTag<user_wire::FindFriendsRequest>(), "find_friends_last");
    AnswerUser(UserTag<user_wire::GetRecentUsersRequest>(), "recent_users");

    // Five different requests, each with an answer that brings a background descriptor. Every path
    // has to pass its descriptors on, as a path that failed to would leave its id out of the list
    // below.
    Finish(_users->GetFriendsAsync(nullptr, kAnn, 0));
    Finish(_users->GetFollowsAsync(nullptr, kAnn, true, std::nullopt));
    Finish(_users->SearchUsersAsync(nullptr, "a", 0));
    Finish(_users->FindFriendsAsync(nullptr, std::nullopt, std::nullopt, FriendSuggestionType::Recommended));
    Finish(_users->GetRecentUsersAsync(nullptr));

    std::vector<std::string> cached;
    for (const auto& [id, descriptor] : provider->cache)
        cached.push_back(id);
    // The ids are expected in alphabetical order, not in the order of the requests, and the exact
    // comparison also rules out extra entries.
    EXPECT_EQ(cached,
              (std::vector<std::string>{"bg-find", "bg-follows", "bg-friends", "bg-recent", "bg-search"}));
}

}  // namespace
}  // namespace ql::test
