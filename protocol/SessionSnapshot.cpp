/*
 * Builds the starting session state from one metadata event, part by part, and stops at the first
 * part that is missing or malformed. The results are views into the event's bytes, apart from
 * snapshots that had to be copied for alignment.
 */
#include "protocol/SessionSnapshot.h"

#include "protocol/ProtocolException.h"
#include "protocol/events/EventReaders.h"

namespace ql {

SessionSnapshot SessionSnapshot::Parse(const fbs::networking::socket::system::SessionMetadataEvent& event) {
    SessionSnapshot metadata;
    metadata.Inventory = event.inventory();
    // Inventory is a plain sub-table and not a nested buffer, so no Open call would notice its
    // absence.
    if (metadata.Inventory == nullptr) {
        throw ProtocolException("The session metadata event has no Inventory.");
    }
    metadata.Room = decltype(metadata.Room)::Open(event.room_session_metadata(), "RoomSessionMetadata");
    metadata.Event = decltype(metadata.Event)::Open(event.event_session_metadata(), "EventSessionMetadata");
    try {
        // Needs Event to be open already, because the active event is found inside that buffer and
        // the stored pointer refers into it.
        metadata.ActiveEvent = events::ReadActiveEvent(*metadata.Event.Root());
    } catch (const ProtocolException& e) {
        // Thrown again so that the message also names the snapshot the refusal came from. The new
        // exception has status code 0.
        throw ProtocolException("EventSessionMetadata is refused: " + e.Message());
    }
    metadata.User = decltype(metadata.User)::Open(event.user_session_metadata(), "UserSessionMetadata");
    metadata.Inbox = decltype(metadata.Inbox)::Open(event.inbox_session_metadata(), "InboxSessionMetadata");
    metadata.Crew = decltype(metadata.Crew)::Open(event.crew_session_metadata(), "CrewSessionMetadata");
    metadata.Feed = decltype(metadata.Feed)::Open(event.feed_session_metadata(), "FeedSessionMetadata");
    return metadata;
}

}  // namespace ql
