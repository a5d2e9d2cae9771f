// Friend suggestions from the wire, and the name and caption the friend
// finding lists show for them in English.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/localization/BuiltInLocalization.h"
#include "base/Exceptions.h"
#include "model/users/FriendSuggestion.h"
#include "model/users/UserManager.h"
#include "model/users/UserStatus.h"
#include "app/Settings.h"
#include "app/localization/LocalizationManager.h"
#include "base/Task.h"
#include "engine/ScriptableObject.h"
#include "tests/model/users/UserFixture.h"

namespace ql {
namespace {

// What one suggestion table holds. The counts are independent of the lists, so a case can count
// more people than it names, or name people and count none.
struct SuggestionRecord {
    std::optional<std::string> contactName;
    std::vector<std::string> followedBy;
    uint32_t followedByCount = 0;
    std::vector<std::string> mutuals;
    uint32_t mutualsCount = 0;
    // When false, the status is left out of the table altogether.
    bool withStatus = true;
};

// Writes the user, strings and vectors first and the suggestion last, since FlatBuffers tables
// cannot be nested while being built. The user is fixed as id 3 with the name "ann", which the
// tests below rely on.
test::Buffer SuggestionTable(const SuggestionRecord& record) {
    flatbuffers::FlatBufferBuilder builder;
    // A default offset is null, and a null offset leaves the field absent.
    flatbuffers::Offset<fbs::user::UserStatus> status;
    if (record.withStatus) {
        const auto user = test::WriteUser(builder, {.Id = test::IdOf(3), .Name = std::string("ann")});
        status = fbs::user::CreateUserStatus(builder, user);
    }
    // An unset contact name becomes an absent field; an empty string would be written as a present
    // one.
    const auto contact = record.contactName ? builder.CreateString(*record.contactName)
                                            : flatbuffers::Offset<flatbuffers::String>();
    // Both vectors are written even when empty, so the reader meets an empty list here, not a
    // missing one.
    const auto followedBy = builder.CreateVectorOfStrings(record.followedBy);
    const auto mutuals = builder.CreateVectorOfStrings(record.mutuals);
    builder.Finish(fbs::user::CreateFriendSuggestion(builder, status, contact, followedBy, record.followedByCount,
                                                     mutuals, record.mutualsCount));
    // Copies the bytes out, because the builder frees its memory on return.
    return {{builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()}};
}

// Adds English texts to the user fixture, so the captions can be compared as whole sentences.
class FriendSuggestionTest : public test::UserTest {
protected:
    void SetUp() override {
        test::UserTest::SetUp();
        // The database and the language are in place before the manager is bound. The binding has
        // to complete at once, as nothing here runs a loop to wait for it.
        LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
        Settings::SetLanguage("en");
        _localization = engine::ScriptableObject::CreateInstance<LocalizationManager>();
        ASSERT_TRUE(_localization->BindAsync(nullptr).IsCompletedSuccessfully());
    }

    void TearDown() override {
        // Still null if the set-up ended before creating it.
        if (_localization)
            _localization->Unbind();
        // The database and the language are static state and would otherwise carry over into the
        // next test.
        LocalizationManager::SetDatabase(nullptr);
        Settings::SetLanguage(std::nullopt);
        test::UserTest::TearDown();
    }

    // The buffer is a temporary that is gone when this returns, so the suggestion may keep no
    // pointer into it. The user comes from the fixture's manager.
    FriendSuggestion Suggestion(const SuggestionRecord& record) {
        return FriendSuggestion(SuggestionTable(record).As<fbs::user::FriendSuggestion>(), *_manager);
    }

    std::shared_ptr<LocalizationManager> _localization;
};

TEST_F(FriendSuggestionTest, TheSuggestionCopiesItsListsAndSharesTheCachedUser) {
    // Nine are counted and two are named: the count has to be passed on as sent, not taken from
    // the length of the list.
    const auto suggestion =
        Suggestion({.contactName = "Mum", .followedBy = {"bo", "cy"}, .followedByCount = 9, .mutuals = {"di"},
                    .mutualsCount = 1});
    ASSERT_TRUE(suggestion.Status());
    std::shared_ptr<User> cached;
    ASSERT_TRUE(_manager->TryGetUser(test::IdOf(3), cached));
    // Compares the pointers, so an equal copy of the user would not pass.
    EXPECT_EQ(suggestion.Status()->GetUser(), cached);
    EXPECT_EQ(suggestion.ContactName(), "Mum");
    EXPECT_EQ(suggestion.FollowedBy(), (std::vector<std::string>{"bo", "cy"}));
    EXPECT_EQ(suggestion.FollowedByCount(), 9u);
    EXPECT_EQ(suggestion.Mutuals(), std::vector<std::string>{"di"});
    EXPECT_EQ(suggestion.MutualsCount(), 1u);
    EXPECT_FALSE(Suggestion({}).ContactName()) << "no contact name is none, not empty";
}

TEST_F(FriendSuggestionTest, ASuggestionWithoutItsStatusCannotBeBuilt) {
    // The followers are valid, which leaves the missing status as the cause of the exception.
    EXPECT_THROW(Suggestion({.followedBy = {"bo"}, .followedByCount = 1, .withStatus = false}),
                 base::InvalidOperationException);
}

TEST_F(FriendSuggestionTest, NameAndCaptionFollowTheFirstRuleThatApplies) {
    // The rules in order: with contactPrimary the caption is "@ann" and the name is the contact
    // name, or the plain name without one. Otherwise a contact name moves to the caption, then
    // followers, then mutual friends, then "Suggested". A group applies only if it has both a
    // count and a first name. Two names with a count of 2 are both shown; otherwise the rest is
    // the count minus one, so 5 gives "4 more" and 1235 gives "1234 more" without a separator.
    const struct {
        const char* name;
        SuggestionRecord record;
        bool contactPrimary;
        const char* shownName;
        const char* caption;
    } cases[] = {
        {"contact name first", {.contactName = "Mum"}, true, "Mum", "@ann"},
        {"contact name second", {.contactName = "Mum", .followedBy = {"bo"}, .followedByCount = 1}, false, "@ann",
         "Mum in your contacts"},
        {"primary without a contact", {.followedBy = {"bo"}, .followedByCount = 1}, true, "ann", "@ann"},
        {"one follower", {.followedBy = {"bo", "cy"}, .followedByCount = 1}, false, "ann", "Followed by bo"},
        {"two followers", {.followedBy = {"bo", "cy"}, .followedByCount = 2}, false, "ann", "Followed by bo and cy"},
        {"five followers, two named", {.followedBy = {"bo", "cy"}, .followedByCount = 5}, false, "ann",
         "Followed by bo and 4 more"},
        {"a count written plainly", {.followedBy = {"bo"}, .followedByCount = 1235}, false, "ann",
         "Followed by bo and 1234 more"},
        {"two counted, one named", {.followedBy = {"bo"}, .followedByCount = 2}, false, "ann",
         "Followed by bo and 1 more"},
        {"counted but none named", {.followedByCount = 3, .mutuals = {"di"}, .mutualsCount = 1}, false, "ann",
         "Friends with di"},
        {"named but not counted", {.followedBy = {"bo"}, .mutuals = {"di", "ed"}, .mutualsCount = 2}, false, "ann",
         "Friends with di and ed"},
        {"many mutual friends", {.mutuals = {"di", "ed"}, .mutualsCount = 7}, false, "ann",
         "Friends with di and 6 more"},
        {"two mutuals counted, one named", {.mutuals = {"di"}, .mutualsCount = 2}, false, "ann",
         "Friends with di and 1 more"},
        {"mutuals counted but none named", {.mutualsCount = 4}, false, "ann", "Suggested"},
        {"nothing in common", {}, false, "ann", "Suggested"},
        {"a name that is also a key", {.followedBy = {"suggested"}, .followedByCount = 1}, false, "ann",
         "Followed by suggested"},
    };
    // The name and the caption are checked for the same flag, because contactPrimary decides which
    // of them carries the contact name.
    for (const auto& c : cases) {
        const auto suggestion = Suggestion(c.record);
        EXPECT_EQ(FriendSuggestionExtensions::ToName(suggestion, c.contactPrimary), c.shownName) << c.name;
        EXPECT_EQ(FriendSuggestionExtensions::ToCaption(suggestion, c.contactPrimary), c.caption) << c.name;
    }
}

}  // namespace
}  // namespace ql
