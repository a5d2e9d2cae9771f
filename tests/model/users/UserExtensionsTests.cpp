// The small conversions beside the user model: genders and style
// preferences, follow-button keys and follow tests, and who may invite to a
// crew.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "model/users/UserExtensions.h"

namespace ql {
namespace {

using fbs::user::Gender;
using S = UserFollowState;

// The parameter an out-of-range value is refused for.
template <class F>
std::string RefusedParameter(F&& call) {
    // Only the out-of-range exception is turned into a name. Any other exception passes through
    // and fails the test.
    try {
        call();
    } catch (const base::ArgumentOutOfRangeException& error) {
        return error.ParamName();
    }
    // Returned when nothing was thrown, so a missing refusal shows as a readable mismatch with the
    // expected parameter name.
    return "accepted";
}

TEST(UserExtensionsTest, GendersAndStylePreferencesMapBothWaysAndRefuseStrangers) {
    const std::vector<std::pair<StylePreference, Gender>> pairs = {{StylePreference::Feminine, Gender::Female},
                                                                   {StylePreference::Masculine, Gender::Male},
                                                                   {StylePreference::Anything, Gender::Unknown}};
    // Each pair is checked in both directions, so no two styles may share a gender. Anything and
    // Unknown stand for each other.
    for (const auto& [style, gender] : pairs) {
        EXPECT_EQ(StylePreferenceExtensions::ToGender(style), gender);
        EXPECT_EQ(StylePreferenceExtensions::ToStylePreference(gender), style);
    }
    EXPECT_EQ(UserExtensions::AnalyticsName(Gender::Unknown), "unknown");
    EXPECT_EQ(UserExtensions::AnalyticsName(Gender::Male), "male");
    EXPECT_EQ(UserExtensions::AnalyticsName(Gender::Female), "female");

    // The cast makes a value that none of the mappings knows. It has to be refused by name and not
    // turned into Unknown.
    const auto strangeGender = static_cast<Gender>(3);
    EXPECT_EQ(RefusedParameter([&] { UserExtensions::AnalyticsName(strangeGender); }), "gender");
    EXPECT_EQ(RefusedParameter([&] { StylePreferenceExtensions::ToStylePreference(strangeGender); }), "gender");
    EXPECT_EQ(RefusedParameter([] { StylePreferenceExtensions::ToGender(static_cast<StylePreference>(3)); }),
              "stylePreference");
}

// Requested is the one state where the two tests differ: it is not following yet, but it counts as
// following or requested. Blocked and Follower show the same key as None, so the key alone does
// not tell the state.
TEST(UserExtensionsTest, FollowStatesNameTheirButtonAndTellFollowingApart) {
    struct Case {
        UserFollowState state;
        const char* key;
        bool following;
        bool followingOrRequested;
    };
    for (const auto& c : {Case{S::None, "follow", false, false}, Case{S::Follower, "follow", false, false},
                          Case{S::Following, "following", true, true}, Case{S::Blocked, "follow", false, false},
                          Case{S::Requested, "requested", false, true}, Case{S::Friends, "friends", true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(UserFollowStateExtensions::ToLocalizedString(c.state), c.key);
        EXPECT_EQ(UserFollowStateExtensions::IsFollowing(c.state), c.following);
        EXPECT_EQ(UserFollowStateExtensions::IsFollowingOrRequested(c.state), c.followingOrRequested);
    }
}

// Member is the highest rank refused and Senior the lowest allowed. Someone only invited, or still
// asking to join, is refused like a user without a rank.
TEST(UserExtensionsTest, OnlySeniorRanksInviteToACrew) {
    using R = fbs::crew::CrewRank;
    // The rank number is printed on failure, since the loop would otherwise not show which one
    // broke.
    for (auto rank : {R::NONE, R::Invited, R::Requested, R::Member})
        EXPECT_FALSE(CrewRankExtensions::CanInvite(rank)) << static_cast<int>(rank);
    for (auto rank : {R::Senior, R::Admin, R::Founder})
        EXPECT_TRUE(CrewRankExtensions::CanInvite(rank)) << static_cast<int>(rank);
}

}  // namespace
}  // namespace ql
