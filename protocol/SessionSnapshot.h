#pragma once

#include "protocol/System_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

// The starting state a session-metadata event carries: the inventory and the
// six nested snapshots, each verified as its own buffer, and the active
// event read out of the event part with its wallet and energy checked. Views into the
// event's frame (and copies of misaligned snapshots): keep the frame alive
// while this is read. Move-only, immutable.
struct SessionSnapshot {
    const fbs::user::Inventory* Inventory = nullptr;
    VerifiedBuffer<fbs::room::RoomSessionMetadata> Room;
    VerifiedBuffer<fbs::events::EventSessionMetadata> Event;
    VerifiedBuffer<fbs::user::UserSessionMetadata> User;
    VerifiedBuffer<fbs::inbox::InboxSessionMetadata> Inbox;
    VerifiedBuffer<fbs::crew::CrewSessionMetadata> Crew;
    VerifiedBuffer<fbs::feed::FeedSessionMetadata> Feed;
    // Null when no event is active.
    const fbs::events::Event* ActiveEvent = nullptr;

    // Reads the inventory, then opens the snapshots in the order room,
    // event, user, inbox, crew, feed. Every part is needed for a session to
    // begin: the first one missing or malformed throws ProtocolException
    // naming it, and nothing is returned. An active event without its
    // wallet, or a wallet without its energy, is refused the same way.
    static SessionSnapshot Parse(const fbs::networking::socket::system::SessionMetadataEvent& event);
};

}  // namespace ql
