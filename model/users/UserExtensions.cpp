/*
 * Translates genders, style preferences and follow states into one another's terms or into fixed
 * texts, and answers yes-or-no questions about follow states and crew ranks. The functions keep no
 * state. Gender and style mappings throw on a value they do not list, while the follow text has a
 * fallback.
 */
#include "model/users/UserExtensions.h"

#include "base/Exceptions.h"

namespace ql {

std::string UserExtensions::AnalyticsName(fbs::user::Gender gender) {
    switch (gender) {
        case fbs::user::Gender::Unknown:
            return "unknown";
        case fbs::user::Gender::Male:
            return "male";
        case fbs::user::Gender::Female:
            return "female";
    }
    // The switch has no default, so compilers can warn when an enumerator is added; a value
    // outside the list ends here.
    throw base::ArgumentOutOfRangeException(base::Parameter{"gender"});
}

fbs::user::Gender StylePreferenceExtensions::ToGender(StylePreference stylePreference) {
    switch (stylePreference) {
        case StylePreference::Feminine:
            return fbs::user::Gender::Female;
        case StylePreference::Masculine:
            return fbs::user::Gender::Male;
        case StylePreference::Anything:
            return fbs::user::Gender::Unknown;
    }
    throw base::ArgumentOutOfRangeException(base::Parameter{"stylePreference"});
}

// The inverse of ToGender: Feminine becomes Female and comes back as Feminine. Change both
// together.
StylePreference StylePreferenceExtensions::ToStylePreference(fbs::user::Gender gender) {
    switch (gender) {
        case fbs::user::Gender::Female:
            return StylePreference::Feminine;
        case fbs::user::Gender::Male:
            return StylePreference::Masculine;
        case fbs::user::Gender::Unknown:
            return StylePreference::Anything;
    }
    throw base::ArgumentOutOfRangeException(base::Parameter{"gender"});
}

std::string UserFollowStateExtensions::ToLocalizedString(UserFollowState followState) {
    switch (followState) {
        case UserFollowState::Following:
            return "following";
        case UserFollowState::Requested:
            return "requested";
        case UserFollowState::Friends:
            return "friends";
        // None lands here too and gets the text that offers to follow.
        default:
            return "follow";
    }
}

bool UserFollowStateExtensions::IsFollowing(UserFollowState followState) {
    return followState == UserFollowState::Following || followState == UserFollowState::Friends;
}

// Builds on IsFollowing, so Friends counts here as well;
// UserFollowStateExtensions::ToUserFollowState relies on this to undo a follow.
bool UserFollowStateExtensions::IsFollowingOrRequested(UserFollowState followState) {
    return IsFollowing(followState) || followState == UserFollowState::Requested;
}

// Ranks are listed one by one, so a new rank cannot invite until it is added.
bool CrewRankExtensions::CanInvite(fbs::crew::CrewRank rank) {
    return rank == fbs::crew::CrewRank::Senior || rank == fbs::crew::CrewRank::Admin ||
           rank == fbs::crew::CrewRank::Founder;
}

}  // namespace ql
