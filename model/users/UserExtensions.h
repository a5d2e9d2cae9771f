#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Models_generated.h"

namespace fbs::networking::socket::feed {
enum class FollowOutcomeType : int8_t;
}

namespace ql {

class User;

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

    // The trimmed name, in the palette's name colour unless colorName, then
    // the staff or bot sprite `spacing` pixels after it; other users get the
    // name alone.
    static std::string NameWithBadge(const User& user, int32_t spacing = 4, bool colorName = false);
    // The verbose staff sprite, else the verbose bot sprite, else none.
    static std::optional<std::string> VerboseBadge(const User& user);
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
    // The state after the server answered a follow action: a plain success
    // undoes a follow or request and otherwise follows; a friendship gives
    // friends; a refusal by block and a sent request both show as
    // requested; the follow limit changes nothing.
    static UserFollowState ToUserFollowState(fbs::networking::socket::feed::FollowOutcomeType outcome,
                                             UserFollowState currentState);
};

class CrewRankExtensions {
public:
    // Seniors, admins and founders.
    static bool CanInvite(fbs::crew::CrewRank rank);
};

}  // namespace ql
