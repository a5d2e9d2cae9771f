/*
 * Builds the name and badge texts of a user and works out the follow state that results from a
 * follow request. Both badge methods test for staff before bot, so a user who is both gets the
 * staff badge. No state is kept here.
 */
#include "app/palettes/Verevera.h"
#include "app/text/StringExtensions.h"
#include "model/users/User.h"
#include "model/users/UserExtensions.h"
#include "model/users/UserNameBadgeExtensions.h"
#include "protocol/Feed_generated.h"

namespace ql {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    // A text of nothing but white space becomes empty; without this check, substr would throw on
    // npos.
    if (first == std::string_view::npos)
        return {};
    // For "  Ann " the first position is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::string UserExtensions::NameWithBadge(const User& user, int32_t spacing, bool colorName) {
    const auto name = Trimmed(user.Name() ? std::string_view(*user.Name()) : std::string_view());
    std::string text = colorName ? std::string(name) : StringExtensions::Colored(name, Verevera::Whitefish());
    if (!user.IsStaff() && !user.IsBot())
        return text;
    // The gap is a rich text tag, so it is added only when a badge follows.
    text += "<space=" + std::to_string(spacing) + "px>";
    text += UserNameBadgeExtensions::Sprite(user.IsStaff() ? UserNameBadge::Staff : UserNameBadge::Bot);
    return text;
}

std::optional<std::string> UserExtensions::VerboseBadge(const User& user) {
    if (user.IsStaff())
        return UserNameBadgeExtensions::VerboseSprite(UserNameBadge::Staff);
    if (user.IsBot())
        return UserNameBadgeExtensions::VerboseSprite(UserNameBadge::Bot);
    return std::nullopt;
}

UserFollowState UserFollowStateExtensions::ToUserFollowState(fbs::networking::socket::feed::FollowOutcomeType outcome,
                                                             UserFollowState currentState) {
    using Outcome = fbs::networking::socket::feed::FollowOutcomeType;
    switch (outcome) {
        case Outcome::Success:
            // Success means that the request toggled the state: None becomes Following, while
            // Following, Requested and Friends become None.
            return IsFollowingOrRequested(currentState) ? UserFollowState::None : UserFollowState::Following;
        case Outcome::SuccessWithFriendship:
            return UserFollowState::Friends;
        case Outcome::FollowLimitReached:
            return currentState;
        case Outcome::Blocked:
        case Outcome::FollowRequestSent:
            return UserFollowState::Requested;
    }
    return UserFollowState::None;
}

}  // namespace ql
