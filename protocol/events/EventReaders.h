#pragma once

namespace fbs::events {
struct Event;
struct EventSessionMetadata;
struct EventWallet;
struct Energy;
struct EventRoomInfo;
}  // namespace fbs::events
namespace fbs::events::style {
struct StyleContestant;
}

namespace ql::events {

// The readers of the event tables that the client converts without a
// presence check. The server always sends these sub-tables, but a table
// without them still verifies (readers never check required fields), so they
// are checked once here, where a buffer is taken in, and a missing one throws
// ProtocolException naming table and field instead of leaving a null for a
// later reader to dereference.

// The event that is active for the user, or nullptr when none is. An event
// comes with its wallet and the wallet with its energy.
const fbs::events::Event* ReadActiveEvent(const fbs::events::EventSessionMetadata& metadata);

// The wallet of an event (the active one, or one that replaces it), with its
// energy present.
const fbs::events::EventWallet& ReadEventWallet(const fbs::events::Event& event);

// The energy of a wallet that arrives on its own.
const fbs::events::Energy& ReadEnergy(const fbs::events::EventWallet& wallet);

// The kind of an event room's state. Tags the client does not know (above
// the studio's) and NONE both mean room state without kind-specific content.
enum class EventRoomKind { None, Donate, Prank, Style, Studio };

// The kind of the room state, after checking the bots that kind always has:
// a style room its judge and entry bot, a donate room the bots of both
// tracks. The bonus bot and every next order are optional.
EventRoomKind ReadEventRoomKind(const fbs::events::EventRoomInfo& info);

// A contestant with the two positions its avatar is placed at and moves to.
const fbs::events::style::StyleContestant& ReadStyleContestant(const fbs::events::style::StyleContestant& contestant);

}  // namespace ql::events
