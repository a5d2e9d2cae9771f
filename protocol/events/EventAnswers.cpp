/*
 * Checks event answers and pushed updates before the rest of the client uses them. Answers go
 * through RequirePresent and the event readers, and an exception from these passes to the caller.
 * A push is handled differently: EventPushes::Read catches the ProtocolException, logs it and
 * returns nothing.
 */
#include "protocol/events/EventAnswers.h"

#include <string>

#include "core/Log.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"
#include "protocol/events/EventReaders.h"

namespace ql {

namespace {

namespace style = fbs::events::style;

// `table` names the answer in the error. The result of ReadEnergy is dropped; the call comes
// before the return so that an exception from it keeps the wallet from the caller.
const fbs::events::EventWallet& WalletOf(const fbs::events::EventWallet* wallet, const char* table) {
    const auto& present = RequirePresent(wallet, table, "EventWallet");
    events::ReadEnergy(present);
    return present;
}

// Braces evaluate left to right, so when both contestants are missing the error names ContestantA.
ContestantPair Pair(const style::StyleContestant* a, const style::StyleContestant* b, const char* table) {
    return {&events::ReadStyleContestant(RequirePresent(a, table, "ContestantA")),
            &events::ReadStyleContestant(RequirePresent(b, table, "ContestantB"))};
}

}  // namespace

const fbs::events::EventInfo& EventAnswers::Info(const events_fbs::GetEventInfoResponse& answer) {
    return RequirePresent(answer.event_info(), "GetEventInfoResponse", "EventInfo");
}

ContestantPair EventAnswers::Contestants(const events_fbs::style::GetContestantsResponse& answer) {
    return Pair(answer.contestant_a(), answer.contestant_b(), "GetContestantsResponse");
}

Judgement EventAnswers::Judged(const events_fbs::style::JudgeContestantsResponse& answer) {
    Judgement judgement;
    // A missing contestant or wallet throws here, so the caller never receives a half-filled
    // judgement.
    judgement.Next = Pair(answer.contestant_a(), answer.contestant_b(), "JudgeContestantsResponse");
    judgement.Wallet = &WalletOf(answer.event_wallet(), "JudgeContestantsResponse");
    judgement.Shares = events::JudgingDisplay(answer.previous_pct_a(), answer.previous_pct_b(),
                                              answer.contestant_a_is_winner());
    return judgement;
}

const fbs::events::EventWallet& EventAnswers::Wallet(const events_fbs::prank::PrankResponse& answer) {
    return WalletOf(answer.event_wallet(), "PrankResponse");
}

const fbs::events::EventWallet& EventAnswers::Wallet(const events_fbs::donate::DonateResponse& answer) {
    return WalletOf(answer.event_wallet(), "DonateResponse");
}

const fbs::events::EventWallet& EventAnswers::Wallet(const events_fbs::donate::ScavengeResponse& answer) {
    return WalletOf(answer.event_wallet(), "ScavengeResponse");
}

std::optional<EventUpdate> EventPushes::Read(const events_fbs::EventUpdatedEvent& event) {
    const auto* replacing = event.event();
    // An event without a replacement is still a valid update and yields an empty EventUpdate,
    // which callers must tell apart from nullopt, the mark of a dropped one.
    if (replacing == nullptr)
        return EventUpdate{};
    try {
        // Called only to find out whether the wallet can be read; its result is not kept.
        events::ReadEventWallet(*replacing);
    } catch (const ProtocolException& e) {
        Log::Warning(std::string("Dropped an event update: ") + e.Message());
        return std::nullopt;
    }
    return EventUpdate{replacing};
}

}  // namespace ql
