/*
 * Checks received event tables for the sub-tables that later code dereferences. Control runs down
 * the ownership chain: ReadActiveEvent calls ReadEventWallet, which calls ReadEnergy, so one call
 * at the top covers the levels below. Nothing is copied, so each returned pointer or reference is
 * valid only while the received buffer lives.
 */
#include "protocol/events/EventReaders.h"

#include "protocol/Models_generated.h"
#include "protocol/RequirePresent.h"

namespace ql::events {

namespace fe = fbs::events;

const fe::Event* ReadActiveEvent(const fe::EventSessionMetadata& metadata) {
    const auto* event = metadata.event();
    // No active event is a valid state, so null passes through unchecked; the wallet reader is
    // called only for its exception.
    if (event != nullptr)
        ReadEventWallet(*event);
    return event;
}

const fe::EventWallet& ReadEventWallet(const fe::Event& event) {
    const auto& wallet = RequirePresent(event.event_wallet(), "Event", "EventWallet");
    ReadEnergy(wallet);
    return wallet;
}

const fe::Energy& ReadEnergy(const fe::EventWallet& wallet) {
    return RequirePresent(wallet.energy(), "EventWallet", "Energy");
}

EventRoomKind ReadEventRoomKind(const fe::EventRoomInfo& info) {
    switch (info.content_type()) {
    case fe::AnyEventRoomInfo::donate_DonateEventRoomInfo: {
        const auto* donate = info.content_as_donate_DonateEventRoomInfo();
        // The tag already matches here, so null means the union's value is missing; that counts as
        // no content instead of throwing.
        if (donate == nullptr)
            return EventRoomKind::None;
        RequirePresent(donate->track_a_bot(), "DonateEventRoomInfo", "TrackABot");
        RequirePresent(donate->track_b_bot(), "DonateEventRoomInfo", "TrackBBot");
        return EventRoomKind::Donate;
    }
    case fe::AnyEventRoomInfo::prank_PrankEventRoomInfo:
        return info.content() != nullptr ? EventRoomKind::Prank : EventRoomKind::None;
    case fe::AnyEventRoomInfo::style_StyleEventRoomInfo: {
        const auto* style = info.content_as_style_StyleEventRoomInfo();
        if (style == nullptr)
            return EventRoomKind::None;
        RequirePresent(style->judge_bot(), "StyleEventRoomInfo", "JudgeBot");
        RequirePresent(style->entry_bot(), "StyleEventRoomInfo", "EntryBot");
        return EventRoomKind::Style;
    }
    case fe::AnyEventRoomInfo::studio_StudioEventRoomInfo:
        return info.content() != nullptr ? EventRoomKind::Studio : EventRoomKind::None;
    default:
        return EventRoomKind::None;
    }
}

// Hands back its argument so that the check can wrap the contestant where it is used.
const fe::style::StyleContestant& ReadStyleContestant(const fe::style::StyleContestant& contestant) {
    RequirePresent(contestant.start_pos(), "StyleContestant", "StartPos");
    RequirePresent(contestant.end_pos(), "StyleContestant", "EndPos");
    return contestant;
}

}  // namespace ql::events
