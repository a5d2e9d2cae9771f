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
#include "tests/model/users/SocialSessionTest.h"

namespace ql::test {
namespace {

const std::string kAnn = "5f00000000000000000000a1";
const std::string kBea = "5f00000000000000000000b2";
const std::string kCid = "5f00000000000000000000c3";

using SearchTest = SocialSessionTest;

std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<User>>& users) {
    std::vector<std::string> ids;
    for (const auto& user : users)
        ids.push_back(user->Id());
    return ids;
}

TEST_F(SearchTest, AutocompleteSendsTheIdsOnlyWhenGivenAndMeetsTheBatchLookupsUsers) {
    const std::vector<std::optional<std::vector<std::string>>> idLists{
        std::nullopt, std::vector<std::string>{}, std::vector<std::string>{kCid, kAnn}};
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
        ASSERT_EQ(sent[i]->user_ids() != nullptr, idLists[i].has_value());
        if (idLists[i]) {
            std::vector<std::string> written;
            for (const auto* id : *sent[i]->user_ids())
                written.push_back(id->str());
            EXPECT_EQ(written, *idLists[i]);
        }
        EXPECT_EQ(IdsOf(completions[i]), (std::vector<std::string>{kBea, kAnn}));
    }
    const auto lookups = ReceivedUser<user_wire::GetBatchUsersRequest>();
    ASSERT_EQ(lookups.size(), 1u);
    std::vector<std::string> asked;
    for (const auto* id : *lookups[0]->user_ids())
        asked.push_back(id->str());
    EXPECT_EQ(asked, (std::vector<std::string>{kCid, kBea}));
    EXPECT_EQ(IdsOf(batch), (std::vector<std::string>{kCid, kBea}));
    EXPECT_EQ(batch[1], completions[0][0]) << "one user per id";
    EXPECT_EQ(completions[0][0], completions[2][0]);
}

}  // namespace
}  // namespace ql::test
