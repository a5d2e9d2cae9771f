#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TaskFwd.h"
#include "core/modules/IModule.h"
#include "core/modules/Module.h"

namespace fbs::networking::socket::user::invite {
struct ReferralStatus;
struct ReferralReward;
struct InviteGift;
}  // namespace fbs::networking::socket::user::invite

namespace base {
template <class T>
class TaskCompletionSource;
}

namespace ql {

class AsyncContext;
class GameItem;
class User;
struct AttributionDeeplinkResolved;
struct SessionBegin;

// The referral a new install was made through.
class ReferralDeeplinkInfo {
public:
    explicit ReferralDeeplinkInfo(std::string referralCode) : ReferralCode(std::move(referralCode)) {}
    const std::string ReferralCode;
};

// Who invited a new user, and what the new user gets for it.
class ReferralInfo {
public:
    ReferralInfo(std::shared_ptr<User> inviter, std::shared_ptr<GameItem> reward)
        : Inviter(std::move(inviter)), Reward(std::move(reward)) {}
    const std::shared_ptr<User> Inviter;
    // None when the invitation carries nothing.
    const std::shared_ptr<GameItem> Reward;
};

// A reward the inviter unlocks at a number of recruits.
class ReferralReward {
public:
    explicit ReferralReward(const fbs::networking::socket::user::invite::ReferralReward& table);
    ReferralReward(std::string id, std::shared_ptr<GameItem> reward, uint32_t awardsAt, bool isClaimed);

    const std::string Id;
    const std::shared_ptr<GameItem> Reward;
    const uint32_t AwardsAt;
    const bool IsClaimed;
};

// How far the signed-in user's invitations have got.
class ReferralStatus {
public:
    explicit ReferralStatus(const fbs::networking::socket::user::invite::ReferralStatus& table);
    ReferralStatus(uint32_t numRecruited, std::vector<ReferralReward> rewards);

    const uint32_t NumRecruited;
    // In the server's order, the last at the most recruits.
    const std::vector<ReferralReward> Rewards;

    // The last reward's threshold; 0 without rewards.
    uint32_t MaxRecruits() const { return Rewards.empty() ? 0 : Rewards.back().AwardsAt; }
    bool AllRecruited() const { return NumRecruited >= MaxRecruits(); }
};

// Items the inviter can attach to an invite link.
class InviteGift {
public:
    explicit InviteGift(const fbs::networking::socket::user::invite::InviteGift& table);
    explicit InviteGift(std::vector<GameItem> rewards);
    ~InviteGift();

    const std::vector<GameItem> Rewards;
};

// The people the signed-in user invited: those who joined and the
// invitations not taken up yet, as cached users.
struct GetUserInvitesResponse {
    std::vector<std::shared_ptr<User>> Recruited;
    std::vector<std::shared_ptr<User>> Pending;
};

// Invitations and their rewards. Catches the referral code of the deferred
// deep link a new install was made through (until the first session
// begins), looks up who invited a new user over HTTP, and asks the session
// for the signed-in user's referral status, gifts, invite link and invited
// users and claims rewards. Every operation runs in the caller's current
// context; a failed request fails its task and nothing is kept.
//
// Threading: main thread only.
class ReferralsManager final : public Module<ReferralsManager>, public IModule {
public:
    // How long a caller waits for the deferred deep link.
    static constexpr int DeeplinkResolvingTimeoutInSeconds = 2;
    static constexpr const char* ReferralLinkPath = "/referral";

    ReferralsManager();
    ~ReferralsManager() override;

    // The install's referral, none when the deferred deep link is no
    // referral link, has not come within the time-out, or a session began
    // first. The first answer is final. Fails cancelled when the module is
    // unloaded while it waits.
    base::Task<std::shared_ptr<const ReferralDeeplinkInfo>> GetDeeplinkInfoAsync();
    // Works before sign-in. None for an answer other than 200, an empty
    // body, an error response or an answer without inviter; no answer at
    // all fails the task.
    base::Task<std::shared_ptr<const ReferralInfo>> GetReferralInfoAsync(std::string referralCode);
    // None when the answer carries no status.
    base::Task<std::shared_ptr<const ReferralStatus>> GetReferralStatusAsync();
    base::Task<std::vector<std::shared_ptr<const InviteGift>>> GetInviteGiftsAsync();
    // Without a gift the link carries no items.
    base::Task<std::string> GetInviteLinkAsync(std::shared_ptr<const InviteGift> inviteGift);
    base::Task<GetUserInvitesResponse> GetUserInvitesAsync();
    // The status after the claim. A granted item is added to the inventory
    // and shown in the reward popup, and the referral badge counts it off;
    // an answer without an item changes nothing here.
    base::Task<std::shared_ptr<const ReferralStatus>> ClaimReferralRewardAsync(std::string rewardId);

private:
    using DeeplinkSource = base::TaskCompletionSource<std::optional<std::string>>;

    base::Task<> LoadAsync(std::shared_ptr<AsyncContext> ctx) override;
    void Unload() override;

    void OnAttributionDeeplinkResolved(const AttributionDeeplinkResolved& signal);
    void OnSessionBegin(const SessionBegin& signal);
    void SetDeeplinkInfo(std::shared_ptr<const ReferralDeeplinkInfo> info);

    std::unique_ptr<DeeplinkSource> _deeplinkSource;
    std::shared_ptr<const ReferralDeeplinkInfo> _deeplinkInfo;
    bool _deeplinkInfoSet = false;
};

}  // namespace ql
