#pragma once

#include <optional>

#include "protocol/Events_generated.h"
#include "protocol/events/EventRules.h"

namespace ql {

namespace events_fbs = fbs::networking::socket::events;

// A pair to judge, both contestants with the positions their avatars take.
struct ContestantPair {
    const fbs::events::style::StyleContestant* A = nullptr;
    const fbs::events::style::StyleContestant* B = nullptr;
};

// The outcome of one judgement: the next pair, the wallet after it and the
// shares the judged pair is shown with.
struct Judgement {
    ContestantPair Next;
    const fbs::events::EventWallet* Wallet = nullptr;
    events::JudgingShares Shares;
};

// Answers that mean nothing without the fields the server always sends. The
// server's table verifies without them (readers never check required
// fields), so each of these throws ProtocolException naming table and field,
// and the request fails as an error response would have failed it. A wallet
// comes with its energy, which decides whether the next action may be sent.
// Answers whose fields may be absent ("nothing changes") are read through
// the generated getters directly.
class EventAnswers {
public:
    static const fbs::events::EventInfo& Info(const events_fbs::GetEventInfoResponse& answer);

    static ContestantPair Contestants(const events_fbs::style::GetContestantsResponse& answer);
    static Judgement Judged(const events_fbs::style::JudgeContestantsResponse& answer);

    static const fbs::events::EventWallet& Wallet(const events_fbs::prank::PrankResponse& answer);
    static const fbs::events::EventWallet& Wallet(const events_fbs::donate::DonateResponse& answer);
    static const fbs::events::EventWallet& Wallet(const events_fbs::donate::ScavengeResponse& answer);
};

// The event that replaces the active one; null when none is active any more.
struct EventUpdate {
    const fbs::events::Event* Event = nullptr;
};

class EventPushes {
public:
    // An event that lacks its wallet (or the wallet its energy) is dropped
    // with a warning in the log (nullopt) and the active event stays: it
    // arrives unasked, so there is no request to fail.
    static std::optional<EventUpdate> Read(const events_fbs::EventUpdatedEvent& event);
};

}  // namespace ql
