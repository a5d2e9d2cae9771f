#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace flatbuffers {
class String;
}
namespace fbs::events {
struct Collectible;
struct Energy;
struct Event;
struct LuckyTokenBoost;
struct TierReward;
}  // namespace fbs::events
namespace fbs::events::prank {
struct PrankEventRoomInfo;
}
namespace fbs::events::donate {
struct DonateOrder;
}

namespace ql::events {

// How the fields of the event tables are meant to be taken together. Times
// given in seconds from the moment of receipt are compared with `elapsed`,
// the time since then.

// The party-time bonus a collectible starts, as a fraction (its percentage
// divided by 100).
float PartyTimeBonus(const fbs::events::Collectible& collectible);

// Tradable only with shop attributes whose tradable flag is set.
bool IsTradable(const fbs::events::Collectible& collectible);

// The energy after `elapsed`: one more once NextIncrementIn has passed and
// one more every SecondsPerIncrease after that, never growing past Max (an
// amount the server sent above it stays as sent).
uint16_t EnergyAfter(const fbs::events::Energy& energy, std::chrono::seconds elapsed);

// The index in Themes of the first theme that has started and not ended, if
// any.
std::optional<size_t> CurrentTheme(const fbs::events::Event& event, std::chrono::seconds elapsed);

// Whether a room whose address has the value `roomValue` is the event's
// room: it is when the value equals RoomCodename, or WorldId when the event
// has no codename; without both no room is.
bool IsEventRoom(const fbs::events::Event& event, std::string_view roomValue);

// A lucky-token boost is bought step by step; element i of Increments is
// what step i adds, and past the end the last element repeats. Without
// increments every step adds nothing.
float IncrementAt(const fbs::events::LuckyTokenBoost& boost, int32_t step);
// 1 plus what the first MaxIncrements steps add.
float MaxMultiplier(const fbs::events::LuckyTokenBoost& boost);
// What the next step (number NumIncrements) adds.
float NextIncrement(const fbs::events::LuckyTokenBoost& boost);
// Whether the next step keeps the multiplier within MaxMultiplier; with no
// increments there is no step to buy.
bool CanBuyIncrement(const fbs::events::LuckyTokenBoost& boost);

// Whether a leaderboard position falls in a tier (Min and Max inclusive).
bool InTier(const fbs::events::TierReward& tier, uint32_t position);

// The image of the prank indicator at the user's stage: regular up to stage
// 10, bonus from 11 to 13, final from 14. May be absent.
const flatbuffers::String* PrankIndicatorUrl(const fbs::events::prank::PrankEventRoomInfo& room);

// The level of a donate order as five hearts: every 2 levels fill one, an
// odd level leaves a half one; 10 and above fill all.
struct Hearts {
    int Full = 0;
    int Half = 0;
    int Empty = 5;
    friend bool operator==(const Hearts&, const Hearts&) = default;
};
Hearts OrderHearts(const fbs::events::donate::DonateOrder& order);

// When a donate order expires, counted from receipt; none when it does not.
std::optional<std::chrono::seconds> OrderExpiresIn(const fbs::events::donate::DonateOrder& order);

}  // namespace ql::events
