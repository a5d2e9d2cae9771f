/*
 * Turns the wire tables of a grab into plain values and answers what depends on them: which items
 * count towards completion, how far the spin rewards have come, whether something is open now. The
 * Gacha constructor does most of the reading, filling _f and handing nested tables to the
 * constructors of the smaller classes. Start and expiry offsets become local times there, and
 * HasStarted and IsLive later compare such times with a new reading of User::Now. The progress
 * methods compute from the stored lists on each call, so no derived count has to be kept in step.
 */
#include "model/items/shop/Gacha.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/shop/detail/WireItems.h"
#include "model/users/User.h"
#include "net/FlatBufferExtensions.h"
#include "protocol/Models_generated.h"

namespace ql::Shop {

namespace {

// An absent string is a null pointer on the wire and becomes empty here, so absent and empty look
// alike afterwards; IsSwappable and the hint test for empty only.
std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

// Reads no clock, so the renewal period stays a number of seconds as sent, unlike the kompu window
// below.
GachaAdSpin::GachaAdSpin(const fbs::shop::GachaAdSpin& fbs)
    : GachaAdSpin(fbs.next_renewal_period_in(), fbs.spins_renewal_period(), fbs.used_spins_in_period(),
                  fbs.max_spins_in_period()) {}

GachaAdSpin::GachaAdSpin(uint32_t nextRenewalPeriodIn, uint32_t spinsRenewalPeriod, uint32_t usedSpinsInPeriod,
                         uint32_t maxSpinsInPeriod)
    : _nextRenewalPeriodIn(nextRenewalPeriodIn),
      _spinsRenewalPeriod(spinsRenewalPeriod),
      _usedSpinsInPeriod(usedSpinsInPeriod),
      _maxSpinsInPeriod(maxSpinsInPeriod) {}

GachaLimitedTimeKompu::GachaLimitedTimeKompu(const fbs::shop::GachaLimitedTimeKompu& fbs)
    : _rewards(detail::ItemsOf(fbs.rewards())) {
    // One reading serves both ends, so the window keeps exactly the length the server sent.
    const base::DateTime now = User::Now();
    _expirationTime = now.AddSeconds(fbs.expires_in());
    _startTime = now.AddSeconds(fbs.starts_in());
}

bool GachaLimitedTimeKompu::IsLive() const {
    const base::DateTime now = User::Now();
    // With offsets 0 and 60 read at time T, this holds strictly between T and T+60. A window whose
    // end is not after its start is never live.
    return _expirationTime > now && _startTime < now;
}

GachaPityReward::GachaPityReward(const fbs::shop::GachaPityReward& fbs)
    : _rarity(ItemRarityExtensions::FromFlatBuffer(fbs.rarity())),
      // The counters are 32-bit unsigned on the wire; a value past the
      // signed range is no count the server means, and reads as its bits.
      _awardedAtSpins(static_cast<int32_t>(fbs.awarded_on_spin_count())),
      _spinsSinceLastReward(static_cast<int32_t>(fbs.spins_since_last_reward())) {}

GachaPityReward::GachaPityReward(ItemRarity rarity, int32_t guaranteedAtEverySpinCount, int32_t spinsSinceLastReward)
    : _rarity(rarity), _awardedAtSpins(guaranteedAtEverySpinCount), _spinsSinceLastReward(spinsSinceLastReward) {}

int32_t GachaPityReward::SpinsToNextRemaining() const {
    // Subtracted in 64 bits, since a negative counter could overflow 32. A guarantee at 10 with 3
    // spins made gives 7; with 12 made, -2 becomes 0.
    const int64_t remaining = int64_t{_awardedAtSpins} - _spinsSinceLastReward;
    return static_cast<int32_t>(std::clamp<int64_t>(remaining, 0, INT32_MAX));
}

GachaProgressReward::GachaProgressReward(const fbs::shop::GachaProgressReward& fbs)
    : _rewards(detail::ItemsOf(fbs.rewards())),
      _rewardType(fbs.reward_type()),
      _awardedAtCount(fbs.awarded_at_count()) {}

Gacha::Gacha(const fbs::shop::Gacha& gacha, const ICachedDescriptorProvider* descriptorProvider) {
    // Shared by the expiry and start times below, so both count from the same instant.
    const base::DateTime now = User::Now();
    _f.Id = Str(gacha.id());
    if (const auto* color = gacha.background_color()) {
        _f.BackgroundColor = FlatBufferExtensions::ToEngine(*color);
    }
    _f.BannerImageUrl = Str(gacha.banner_image_url());
    if (const auto* cost = gacha.cost()) {
        std::shared_ptr<const CurrencyCostDescriptor> priced;
        // Cost is assigned only when the lookup succeeds; otherwise it stays null and the rest of
        // the grab is still built.
        if (CurrencyLookups::TryGetCurrency(descriptorProvider, std::make_shared<const CurrencyCost>(cost), priced))
            _f.Cost = std::move(priced);
    }
    _f.Description = Str(gacha.description());
    _f.NumFreeSpins = gacha.num_free_spins();

    // Only completion items count as won, and each once, however often the
    // server names it.
    _f.Rewards = detail::ItemsOf(gacha.rewards());
    // Needs Rewards filled first: these ids decide which of the server's won ids are kept.
    std::unordered_set<std::string> completionIds;
    for (const GameItem& item : _f.Rewards)
        if (ContributesToCompletion(item.Type))
            completionIds.insert(item.Id);
    std::unordered_set<std::string> won;
    if (const auto* ids = gacha.items_won()) {
        for (const auto* id : *ids) {
            std::string text = Str(id);
            // The insert copies the text, so it can still be moved into the list. With completion
            // items A and B in the pool and A, X, A sent, ItemsWon holds A alone, in the order of
            // first mention.
            if (completionIds.count(text) != 0 && won.insert(text).second)
                _f.ItemsWon.push_back(std::move(text));
        }
    }
    // Runs once the won set is complete; pool entries that share a won id are all marked.
    for (GameItem& item : _f.Rewards)
        item.IsWon = won.count(item.Id) != 0;

    _f.KompuRewards = detail::ItemsOf(gacha.kompu_rewards());
    if (const auto* badges = gacha.badges()) {
        _f.Badges.reserve(badges->size());
        for (const auto badge : *badges)
            _f.Badges.push_back(ShopBadgeExtensions::FromFlatBuffer(static_cast<fbs::shop::ShopBadge>(badge)));
    }
    _f.Title = Str(gacha.title());
    _f.IsTradable = gacha.is_tradable();
    _f.DidClaimKompu = gacha.did_claim_kompu();
    _f.HasExpiration = gacha.has_expiration();
    _f.ExpirationTime = now.AddSeconds(gacha.expires_in());
    _f.MaleRewards = detail::ItemsOf(gacha.male_rewards());
    _f.FemaleRewards = detail::ItemsOf(gacha.female_rewards());
    if (const auto* timer = gacha.timer())
        _f.Timer = RechargeTimer(*timer);
    _f.PrimaryImageUrl = Str(gacha.primary_image_url());
    _f.SecondaryImageUrl = Str(gacha.secondary_image_url());
    if (const auto* adSpin = gacha.ad_spin())
        _f.AdSpin.emplace(*adSpin);
    _f.NonLocalizedTitle = Str(gacha.non_localized_title());
    if (const auto* limited = gacha.limited_time_kompu())
        _f.LimitedTimeKompu.emplace(*limited);
    if (const auto* progress = gacha.progress_rewards_v2()) {
        _f.ProgressRewards.reserve(progress->size());
        // Null entries are skipped, so the list may be shorter than the one sent.
        for (const auto* reward : *progress)
            if (reward)
                _f.ProgressRewards.emplace_back(*reward);
    }
    _f.TotalSpinCount = gacha.total_spin_count();
    _f.SpinCountSinceReset = gacha.spin_count_since_reset();
    _f.ClaimKompuCount = gacha.claim_kompu_count();
    _f.ExclusiveGoldGrab = gacha.exclusive_gold_grab();
    _swapRewardsId = Str(gacha.swap_rewards_id());
    // The offset is a nullable object, so an absent start differs from a start of 0 seconds:
    // absent leaves _startsAt none.
    if (const auto* startsIn = gacha.starts_in())
        _startsAt = now.AddSeconds(startsIn->value());
    if (const auto* pity = gacha.pity_rewards()) {
        _f.PityRewards.reserve(pity->size());
        for (const auto* reward : *pity)
            if (reward)
                _f.PityRewards.emplace_back(*reward);
    }
}

// With no start time and no swap id, such a grab counts as started and is not swappable.
Gacha::Gacha(GachaFields fields) : _f(std::move(fields)) {}

void Gacha::SetSwappableRarities(std::optional<std::vector<ItemRarity>> rarities) {
    _swappableRarities = std::move(rarities);
}

std::vector<GachaProgressReward> Gacha::ItemProgressRewards() const {
    std::vector<GachaProgressReward> rewards;
    // A reward of any other type lands in neither this list nor the spin one, but stays in
    // ProgressRewards.
    for (const GachaProgressReward& reward : _f.ProgressRewards)
        if (reward.RewardType() == GachaProgressRewardType::ItemCount)
            rewards.push_back(reward);
    return rewards;
}

std::vector<GachaProgressReward> Gacha::SpinProgressRewards() const {
    std::vector<GachaProgressReward> rewards;
    for (const GachaProgressReward& reward : _f.ProgressRewards)
        if (reward.RewardType() == GachaProgressRewardType::SpinCount)
            rewards.push_back(reward);
    return rewards;
}

bool Gacha::HasItemProgressReward() const {
    // Stops at the first match and copies no reward, which makes it cheaper than testing
    // ItemProgressRewards for empty.
    return std::any_of(_f.ProgressRewards.begin(), _f.ProgressRewards.end(), [](const GachaProgressReward& reward) {
        return reward.RewardType() == GachaProgressRewardType::ItemCount;
    });
}

bool Gacha::HasSpinProgressReward() const {
    return std::any_of(_f.ProgressRewards.begin(), _f.ProgressRewards.end(), [](const GachaProgressReward& reward) {
        return reward.RewardType() == GachaProgressRewardType::SpinCount;
    });
}

int32_t Gacha::CompletionRewardAwardedAt() const {
    return static_cast<int32_t>(std::count_if(_f.Rewards.begin(), _f.Rewards.end(),
                                              [](const GameItem& item) { return ContributesToCompletion(item.Type); }));
}

int32_t Gacha::SpinRewardResetAtCount() const {
    // Thresholds need not be sorted: 10, 50 and 30 give 50. Starting from 0 also keeps the result
    // from being negative.
    int32_t largest = 0;
    for (const GachaProgressReward& reward : _f.ProgressRewards)
        if (reward.RewardType() == GachaProgressRewardType::SpinCount)
            largest = std::max(largest, reward.AwardedAtCount());
    return largest;
}

int32_t Gacha::SpinRewardProgress() const {
    const int32_t resetAt = SpinRewardResetAtCount();
    // The zero test prevents a division by zero when there are no spin rewards. With a reset at
    // 50, a total of 120 gives 20 and a total of 100 gives 0.
    return resetAt == 0 ? _f.TotalSpinCount : _f.TotalSpinCount % resetAt;
}

bool Gacha::HasStarted() const {
    // The start instant itself counts as started, unlike in IsLive.
    return !_startsAt || User::Now() >= *_startsAt;
}

// Both the won filter in the constructor and CompletionRewardAwardedAt use this rule, so progress
// and goal count the same kinds. A type not listed does not count until it is added here.
bool Gacha::ContributesToCompletion(GameItemType itemType) {
    switch (itemType) {
        case GameItemType::Clothing:
        case GameItemType::Emote:
        case GameItemType::Collectible:
        case GameItemType::Furniture:
        case GameItemType::Pet:
        case GameItemType::ProfileBackground:
        case GameItemType::Container:
            return true;
        default:
            return false;
    }
}

// A grab explains itself by its own text, else by what its custom price
// currency says of itself; a fixed currency needs no explaining.
std::optional<Hint> Hint::Instantiate(const Gacha& gacha) {
    if (!gacha.Description().empty())
        return Hint(std::nullopt, gacha.Description(), {}, {});
    const auto& cost = gacha.Cost();
    // The tests run left to right, each pointer checked before it is followed. An empty currency
    // description gives no hint, so HasHint is false.
    if (cost && cost->Cost() && cost->Cost()->CustomCurrencyId() && cost->Descriptor() &&
        !cost->Descriptor()->Description().empty())
        return Hint(std::nullopt, cost->Descriptor()->Description(), {}, {});
    return std::nullopt;
}

}  // namespace ql::Shop
