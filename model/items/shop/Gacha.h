#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/timing/RechargeTimer.h"
#include "base/DateTime.h"
#include "engine/math/Color.h"
#include "model/items/GameItem.h"
#include "model/items/ItemRarity.h"
#include "model/items/shop/Hint.h"
#include "model/items/shop/ShopBadge.h"

namespace fbs::shop {
struct Gacha;
struct GachaAdSpin;
struct GachaLimitedTimeKompu;
struct GachaPityReward;
struct GachaProgressReward;
enum class GachaProgressRewardType : uint8_t;
}  // namespace fbs::shop

namespace ql {

class CurrencyCostDescriptor;
class ICachedDescriptorProvider;

namespace Shop {

using GachaProgressRewardType = fbs::shop::GachaProgressRewardType;

// The video-ad spins of one grab, per renewal period.
class GachaAdSpin {
public:
    explicit GachaAdSpin(const fbs::shop::GachaAdSpin& fbs);
    GachaAdSpin(uint32_t nextRenewalPeriodIn, uint32_t spinsRenewalPeriod, uint32_t usedSpinsInPeriod,
                uint32_t maxSpinsInPeriod);

    // Seconds until the period renews, as sent.
    uint32_t NextRenewalPeriodIn() const { return _nextRenewalPeriodIn; }
    uint32_t SpinsRenewalPeriod() const { return _spinsRenewalPeriod; }
    uint32_t UsedSpinsInPeriod() const { return _usedSpinsInPeriod; }
    uint32_t MaxSpinsInPeriod() const { return _maxSpinsInPeriod; }
    bool IsUsedUp() const { return _usedSpinsInPeriod >= _maxSpinsInPeriod; }

private:
    uint32_t _nextRenewalPeriodIn;
    uint32_t _spinsRenewalPeriod;
    uint32_t _usedSpinsInPeriod;
    uint32_t _maxSpinsInPeriod;
};

// A completion reward offered only inside a time window.
class GachaLimitedTimeKompu {
public:
    explicit GachaLimitedTimeKompu(const fbs::shop::GachaLimitedTimeKompu& fbs);

    const std::vector<GameItem>& Rewards() const { return _rewards; }
    base::DateTime ExpirationTime() const { return _expirationTime; }
    base::DateTime StartTime() const { return _startTime; }
    // Strictly inside the window: the first and last instants are outside.
    bool IsLive() const;

private:
    std::vector<GameItem> _rewards;
    base::DateTime _expirationTime;
    base::DateTime _startTime;
};

// A rarity guaranteed once in every AwardedAtSpins spins.
class GachaPityReward {
public:
    explicit GachaPityReward(const fbs::shop::GachaPityReward& fbs);
    GachaPityReward(ItemRarity rarity, int32_t guaranteedAtEverySpinCount, int32_t spinsSinceLastReward);

    ItemRarity Rarity() const { return _rarity; }
    int32_t AwardedAtSpins() const { return _awardedAtSpins; }
    int32_t SpinsSinceLastReward() const { return _spinsSinceLastReward; }
    // Never below 0, even when the server counts past the guarantee.
    int32_t SpinsToNextRemaining() const;

private:
    ItemRarity _rarity;
    int32_t _awardedAtSpins;
    int32_t _spinsSinceLastReward;
};

// Rewards reached at a count of completion items won or of spins made.
class GachaProgressReward {
public:
    explicit GachaProgressReward(const fbs::shop::GachaProgressReward& fbs);

    const std::vector<GameItem>& Rewards() const { return _rewards; }
    GachaProgressRewardType RewardType() const { return _rewardType; }
    int32_t AwardedAtCount() const { return _awardedAtCount; }

private:
    std::vector<GameItem> _rewards;
    GachaProgressRewardType _rewardType;
    int32_t _awardedAtCount;
};

// Everything a grab is made of, for building one without a wire table.
// Field order is the order of the grab's plain constructor.
struct GachaFields {
    std::string Id;
    engine::Color BackgroundColor{0, 0, 0, 0};
    std::string BannerImageUrl;
    std::shared_ptr<const CurrencyCostDescriptor> Cost;
    std::string Description;
    int32_t NumFreeSpins = 0;
    std::vector<GameItem> Rewards;
    std::vector<GameItem> KompuRewards;
    std::vector<ShopBadge> Badges;
    std::string Title;
    bool IsTradable = false;
    bool DidClaimKompu = false;
    bool HasExpiration = false;
    base::DateTime ExpirationTime;
    std::vector<GameItem> MaleRewards;
    std::vector<GameItem> FemaleRewards;
    std::optional<RechargeTimer> Timer;
    std::string PrimaryImageUrl;
    std::string SecondaryImageUrl;
    std::optional<GachaAdSpin> AdSpin;
    std::string NonLocalizedTitle;
    std::optional<GachaLimitedTimeKompu> LimitedTimeKompu;
    std::vector<GachaProgressReward> ProgressRewards;
    int32_t TotalSpinCount = 0;
    int32_t SpinCountSinceReset = 0;
    int32_t ClaimKompuCount = 0;
    bool ExclusiveGoldGrab = false;
    // Taken as given: the wire constructor alone filters them by the pool.
    std::vector<std::string> ItemsWon;
    std::vector<GachaPityReward> PityRewards;
};

// One grab as the server last described it. Relative times become local
// times once, at construction, from the user model's clock, so a grab left
// on screen still opens and ends on time. A snapshot: only the swappable
// rarities are set afterwards, by the grab screen. Main thread only.
class Gacha {
public:
    // The descriptor provider resolves the spin price's currency; a price
    // whose currency is not cached leaves Cost none.
    Gacha(const fbs::shop::Gacha& gacha, const ICachedDescriptorProvider* descriptorProvider);
    // SwapRewardsId stays empty and StartsAt none.
    explicit Gacha(GachaFields fields);

    const std::string& Id() const { return _f.Id; }
    const engine::Color& BackgroundColor() const { return _f.BackgroundColor; }
    const std::string& BannerImageUrl() const { return _f.BannerImageUrl; }
    // Price of one spin; null when there is none or its currency is unknown.
    const std::shared_ptr<const CurrencyCostDescriptor>& Cost() const { return _f.Cost; }
    const std::string& Description() const { return _f.Description; }
    int32_t NumFreeSpins() const { return _f.NumFreeSpins; }
    const std::vector<GameItem>& Rewards() const { return _f.Rewards; }
    const std::vector<GameItem>& KompuRewards() const { return _f.KompuRewards; }
    const std::vector<ShopBadge>& Badges() const { return _f.Badges; }
    const std::string& Title() const { return _f.Title; }
    bool IsTradable() const { return _f.IsTradable; }
    bool DidClaimKompu() const { return _f.DidClaimKompu; }
    bool HasExpiration() const { return _f.HasExpiration; }
    // Set whether or not HasExpiration is: test that first.
    base::DateTime ExpirationTime() const { return _f.ExpirationTime; }
    const std::vector<GameItem>& MaleRewards() const { return _f.MaleRewards; }
    const std::vector<GameItem>& FemaleRewards() const { return _f.FemaleRewards; }
    const std::optional<RechargeTimer>& Timer() const { return _f.Timer; }
    const std::string& PrimaryImageUrl() const { return _f.PrimaryImageUrl; }
    const std::string& SecondaryImageUrl() const { return _f.SecondaryImageUrl; }
    const std::optional<GachaAdSpin>& AdSpin() const { return _f.AdSpin; }
    const std::string& NonLocalizedTitle() const { return _f.NonLocalizedTitle; }
    const std::optional<GachaLimitedTimeKompu>& LimitedTimeKompu() const { return _f.LimitedTimeKompu; }
    const std::vector<GachaProgressReward>& ProgressRewards() const { return _f.ProgressRewards; }
    int32_t TotalSpinCount() const { return _f.TotalSpinCount; }
    int32_t SpinCountSinceReset() const { return _f.SpinCountSinceReset; }
    int32_t ClaimKompuCount() const { return _f.ClaimKompuCount; }
    bool ExclusiveGoldGrab() const { return _f.ExclusiveGoldGrab; }
    // Ids of the completion items won, each once.
    const std::vector<std::string>& ItemsWon() const { return _f.ItemsWon; }
    const std::string& SwapRewardsId() const { return _swapRewardsId; }
    // None: the grab is open.
    const std::optional<base::DateTime>& StartsAt() const { return _startsAt; }
    const std::vector<GachaPityReward>& PityRewards() const { return _f.PityRewards; }

    // Not sent with the grab: the rarities of its swap table, once fetched.
    const std::optional<std::vector<ItemRarity>>& SwappableRarities() const { return _swappableRarities; }
    void SetSwappableRarities(std::optional<std::vector<ItemRarity>> rarities);

    // Made anew on every read, in wire order.
    std::vector<GachaProgressReward> ItemProgressRewards() const;
    std::vector<GachaProgressReward> SpinProgressRewards() const;
    bool HasItemProgressReward() const;
    bool HasSpinProgressReward() const;
    bool HasKompuReward() const { return !_f.KompuRewards.empty(); }
    bool HasLimitedTimeKompuReward() const { return _f.LimitedTimeKompu.has_value(); }

    int32_t CompletionRewardProgress() const { return static_cast<int32_t>(_f.ItemsWon.size()); }
    // Pool entries of a completion type; an id twice in the pool counts twice.
    int32_t CompletionRewardAwardedAt() const;
    // The largest spin-count threshold, after which the spin rewards start
    // over; 0 without spin-count rewards.
    int32_t SpinRewardResetAtCount() const;
    int32_t SpinRewardProgress() const;
    bool HasStarted() const;
    bool IsSwappable() const { return !_swapRewardsId.empty(); }
    // Only items of these kinds count towards the completion reward.
    static bool ContributesToCompletion(GameItemType itemType);

    std::optional<Shop::Hint> GetHint() const { return Shop::Hint::Instantiate(*this); }
    bool HasHint() const { return GetHint().has_value(); }

private:
    GachaFields _f;
    std::string _swapRewardsId;
    std::optional<base::DateTime> _startsAt;
    std::optional<std::vector<ItemRarity>> _swappableRarities;
};

}  // namespace Shop
}  // namespace ql
