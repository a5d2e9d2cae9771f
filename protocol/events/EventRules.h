#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace flatbuffers {
struct String;
}
namespace fbs::events {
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
namespace fbs::networking::socket::events {
struct PartyTimeStartedEvent;
}

namespace ql::events {

// How the fields of the event tables are meant to be taken together. Times
// given in seconds from the moment of receipt are compared with `elapsed`,
// the time since then.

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

// Leaderboard pages hold 50 positions from page 0, and none past page 99 is
// asked for.
constexpr uint16_t kLastLeaderboardPage = 99;
// The page that opening a tier asks for: the one holding its Min; none when
// that page lies past the last.
std::optional<uint16_t> TierFirstPage(const fbs::events::TierReward& tier);
// The page after `page`, for more lines of a tier; none past the last.
std::optional<uint16_t> NextLeaderboardPage(uint16_t page);

// The ticket multiplier after `elapsed`: 1 plus PartyTimePct until
// PartyTimeDuration has passed, 1 from then on.
float TicketMultiplier(const fbs::networking::socket::events::PartyTimeStartedEvent& started,
                       std::chrono::seconds elapsed);

// The shares shown for a judged pair, in percent, A's and B's adding up to
// 100. A's is its weight over both, rounded half to even; an even split
// shows the winner with 51 and the other with 49. Two zero weights count as
// an even split rather than a division by zero, and a negative weight counts
// as 0.
struct JudgingShares {
    int A = 50;
    int B = 50;
    friend bool operator==(const JudgingShares&, const JudgingShares&) = default;
};
JudgingShares JudgingDisplay(int32_t weightA, int32_t weightB, bool aIsWinner);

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
