#pragma once

#include <cstdint>
#include <string>

#include "protocol/Models_generated.h"

namespace ql {

// The signed-in user's relation to another user.
enum class UserFollowState : int32_t {
    None = 0,
    Follower = 1,
    Following = 2,
    Blocked = 3,
    Requested = 4,
    Friends = 5,
};

// The look a user asks the shop and the outfit screens for.
enum class StylePreference : int32_t {
    Feminine = 0,
    Masculine = 1,
    Anything = 2,
};

class UserExtensions {
public:
    // "unknown", "male" or "female"; ArgumentOutOfRangeException naming
    // "gender" for any other value.
    static std::string AnalyticsName(fbs::user::Gender gender);
};

class StylePreferenceExtensions {
public:
    // ArgumentOutOfRangeException naming "stylePreference" or "gender" for a
    // value outside the enumeration.
    static fbs::user::Gender ToGender(StylePreference stylePreference);
    static StylePreference ToStylePreference(fbs::user::Gender gender);
};

class UserFollowStateExtensions {
public:
    // The localization key of the follow button.
    static std::string ToLocalizedString(UserFollowState followState);
    static bool IsFollowing(UserFollowState followState);
    static bool IsFollowingOrRequested(UserFollowState followState);
};

class CrewRankExtensions {
public:
    // Seniors, admins and founders.
    static bool CanInvite(fbs::crew::CrewRank rank);
};

}  // namespace ql
