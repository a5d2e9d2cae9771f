/*
 * Derives displayable values and decisions from single event tables. The functions keep no state
 * and read no clock: the caller passes the time elapsed since receipt, so the same table can be
 * evaluated again later. The boost functions build on each other, with IncrementAt supplying the
 * steps that the maximum, the next step and the purchase check use.
 */
#include "protocol/events/EventRules.h"

#include <algorithm>

#include "protocol/Events_generated.h"
#include "protocol/Models_generated.h"

namespace ql::events {

namespace fe = fbs::events;

uint16_t EnergyAfter(const fe::Energy& energy, std::chrono::seconds elapsed) {
    const int64_t amount = energy.amount();
    const int64_t max = energy.max();
    const int64_t seconds = elapsed.count();
    if (amount >= max || seconds < energy.next_increment_in())
        return energy.amount();
    int64_t gained = 1;
    // With amount 3, max 10, first gain at 60 s and then one per 300 s, 700 s gives 1 + 640 / 300
    // = 3 gained, so 6. A zero interval skips the division and leaves the single first gain.
    if (energy.seconds_per_increase() > 0)
        gained += (seconds - energy.next_increment_in()) / energy.seconds_per_increase();
    return static_cast<uint16_t>(std::min(max, amount + gained));
}

std::optional<size_t> CurrentTheme(const fe::Event& event, std::chrono::seconds elapsed) {
    const auto* themes = event.themes();
    if (themes == nullptr)
        return std::nullopt;
    const int64_t now = elapsed.count();
    for (flatbuffers::uoffset_t i = 0; i < themes->size(); ++i) {
        const auto* theme = themes->Get(i);
        // The end is exclusive, so when one theme ends at 100 and the next starts at 100, second
        // 100 belongs to the next.
        if (theme->starts_in() <= now && now < theme->ends_in())
            return i;
    }
    return std::nullopt;
}

bool IsEventRoom(const fe::Event& event, std::string_view roomValue) {
    // A codename that is present hides the world id even when it does not match; the two are not
    // tried in turn.
    const auto* identity = event.room_codename() != nullptr ? event.room_codename() : event.world_id();
    return identity != nullptr && identity->string_view() == roomValue;
}

float IncrementAt(const fe::LuckyTokenBoost& boost, int32_t step) {
    const auto* increments = boost.increments();
    if (increments == nullptr || increments->size() == 0 || step < 0)
        return 0.0f;
    const auto last = increments->size() - 1;
    // The negative check above must come before this unsigned cast. With three increments, step 7
    // reads index 2.
    return increments->Get(std::min(static_cast<flatbuffers::uoffset_t>(step), last));
}

float MaxMultiplier(const fe::LuckyTokenBoost& boost) {
    float multiplier = 1.0f;
    // Increments 0.5 and 0.25 with a maximum of 4 steps give 1 + 0.5 + 0.25 + 0.25 + 0.25 = 2.25.
    for (int32_t step = 0; step < boost.max_increments(); ++step)
        multiplier += IncrementAt(boost, step);
    return multiplier;
}

float NextIncrement(const fe::LuckyTokenBoost& boost) {
    return IncrementAt(boost, boost.num_increments());
}

bool CanBuyIncrement(const fe::LuckyTokenBoost& boost) {
    // The server's multiplier and our sum of float increments may differ in
    // the last bits; a step that lands on the maximum is still allowed.
    constexpr float kTolerance = 1e-4f;
    // Without this check the next step would add 0 and pass the comparison below whenever the
    // current multiplier is within the maximum.
    if (boost.increments() == nullptr || boost.increments()->size() == 0)
        return false;
    return boost.current() + NextIncrement(boost) <= MaxMultiplier(boost) + kTolerance;
}

bool InTier(const fe::TierReward& tier, uint32_t position) {
    return tier.min() <= position && position <= tier.max();
}

std::optional<uint16_t> TierFirstPage(const fe::TierReward& tier) {
    // A minimum of 120 gives page 2, which holds positions 100 to 149; a minimum of 5000 gives
    // page 100 and so no page.
    const uint32_t page = tier.min() / 50;
    if (page > kLastLeaderboardPage)
        return std::nullopt;
    return static_cast<uint16_t>(page);
}

std::optional<uint16_t> NextLeaderboardPage(uint16_t page) {
    if (page >= kLastLeaderboardPage)
        return std::nullopt;
    return static_cast<uint16_t>(page + 1);
}

float TicketMultiplier(const fbs::networking::socket::events::PartyTimeStartedEvent& started,
                       std::chrono::seconds elapsed) {
    if (elapsed.count() >= started.party_time_duration())
        return 1.0f;
    return 1.0f + started.party_time_pct();
}

JudgingShares JudgingDisplay(int32_t weightA, int32_t weightB, bool aIsWinner) {
    // In integers, so that 12.5 and 37.5 round as the halves they are.
    const int64_t a = std::max<int32_t>(weightA, 0);
    const int64_t b = std::max<int32_t>(weightB, 0);
    int64_t share = 50;
    if (a + b > 0) {
        const int64_t whole = a + b;
        // Weights 1 and 7 give 12 with rest 4, an exact half, and the even 12 stays; 3 and 5 give
        // 37 with rest 4, and the odd 37 becomes 38. The 64-bit operands keep the product from
        // overflowing.
        share = a * 100 / whole;
        const int64_t twiceRest = 2 * (a * 100 % whole);
        if (twiceRest > whole || (twiceRest == whole && share % 2 == 1))
            ++share;
    }
    // Runs after rounding, so a near-even pair such as 101 to 100 is also shown as 51 to 49, in
    // the winner's favour whichever weight is larger.
    if (share == 50)
        share = aIsWinner ? 51 : 49;
    return {static_cast<int>(share), static_cast<int>(100 - share)};
}

const flatbuffers::String* PrankIndicatorUrl(const fe::prank::PrankEventRoomInfo& room) {
    if (room.stage_ix() <= 10)
        return room.indicator_regular_url();
    if (room.stage_ix() <= 13)
        return room.indicator_bonus_url();
    return room.indicator_final_url();
}

Hearts OrderHearts(const fe::donate::DonateOrder& order) {
    // Level 7 gives 3 full, 1 half and 1 empty. Without the cap, level 12 would give 6 full and -1
    // empty.
    const int level = std::min<int>(order.level(), 10);
    Hearts hearts;
    hearts.Full = level / 2;
    hearts.Half = level % 2;
    hearts.Empty = 5 - hearts.Full - hearts.Half;
    return hearts;
}

std::optional<std::chrono::seconds> OrderExpiresIn(const fe::donate::DonateOrder& order) {
    // The flag decides, not the number, so an order with 0 seconds left still reports an expiry.
    if (!order.has_expiration())
        return std::nullopt;
    return std::chrono::seconds(order.expires_in());
}

}  // namespace ql::events
