#pragma once

namespace ql {

// Signal payload: the signed-in user claimed a referral reward. The unseen
// indicators, which sit above the users, count it off the referral badge.
struct ReferralRewardClaimed {};

}  // namespace ql
