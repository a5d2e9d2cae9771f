#pragma once

namespace fbs::networking::socket::system {
struct SessionMetadataEvent;
}
namespace fbs::user {
struct Inventory;
struct UserSessionMetadata;
}  // namespace fbs::user
namespace fbs::inbox {
struct InboxSessionMetadata;
}
namespace fbs::crew {
struct CrewSessionMetadata;
}
namespace fbs::events {
struct EventSessionMetadata;
}
namespace fbs::room {
struct RoomSessionMetadata;
}
namespace fbs::feed {
struct FeedSessionMetadata;
}

namespace ql {

// Signal payload: the server's session metadata arrived, just before
// SessionBegin. Views into the event's frame, valid while the signal is
// dispatched; a listener that keeps anything copies it out.
struct SessionMetadata {
    const fbs::networking::socket::system::SessionMetadataEvent* MetaData = nullptr;
    const fbs::user::Inventory* Inventory = nullptr;
    const fbs::user::UserSessionMetadata* User = nullptr;
    const fbs::inbox::InboxSessionMetadata* Inbox = nullptr;
    const fbs::crew::CrewSessionMetadata* Crew = nullptr;
    const fbs::events::EventSessionMetadata* Event = nullptr;
    const fbs::room::RoomSessionMetadata* Room = nullptr;
    const fbs::feed::FeedSessionMetadata* Feed = nullptr;
};

}  // namespace ql
