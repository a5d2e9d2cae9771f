/*
 * Decides whether a service type and a content tag together mean a room event. Two 256-entry
 * tables, filled at compile time from lists of event types, hold the answers, and the lookup picks
 * the table by service. The services need separate tables because a tag number has a meaning only
 * inside its own content union.
 */
#include "protocol/RoomEventTags.h"

#include <array>

#include "protocol/Room_generated.h"
#include "protocol/detail/UnionTag.h"

namespace ql {

namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;
using fbs::networking::socket::ServerServiceType;

namespace {

using TagSet = std::array<bool, 256>;

// Traits ties a table type to its tag in one union, so the same T can have different tags under
// the two services. The fold expression sets one entry for each listed type.
template <template <class> class Traits, class... T>
constexpr TagSet TagsOf() {
    // The empty braces start the entries as false, so a tag that is not listed answers false.
    TagSet set{};
    ((set[detail::UnionTagOf<Traits, T>()] = true), ...);
    return set;
}

constexpr TagSet kRoomEvents =
    TagsOf<room::AnyServerContentTraits, room::AvatarEmoteEvent, room::ChangeRoomEvent,
           room::IdleAnimationChangedEvent, room::SentReactionEvent, room::SpamDetectedEvent,
           room::RoomBoostedEvent, room::voice::SpeakerInvitationEvent, room::voice::VoiceTimeUpdatedEvent,
           room::TipReactionEvent, room::UpdateQuickChatRoomProgressEvent,
           room::tip_jar::TipJarOwnerUpdateEvent, room::ChannelMessageEvent, room::RoomModeratedEvent>();

constexpr TagSet kIsoRoomEvents =
    TagsOf<iso::AnyServerContentTraits, room::AvatarChangedEvent, room::AvatarJoinedEvent,
           room::AvatarLeftEvent, room::VWChatEvent, room::SetIndicatorEvent, iso::RoomChangedEvent,
           iso::FloorHitEvent, iso::ShowKarmaButtonEvent, iso::party::GavePartyHeartEvent,
           iso::party::PartyUpdatedEvent, iso::FurnitureUseEvent, iso::AnchorHitEvent,
           iso::FurnitureUseEventV2, iso::RoomChangedEventV2, iso::SpectatorCountChangedEvent,
           iso::RoomModeratorsUpdatedEvent, room::FriendJoinedEvent>();

}  // namespace

bool IsRoomEventTag(ServerServiceType type, uint8_t tag) {
    switch (type) {
        case ServerServiceType::Room:
            // A uint8_t index cannot pass 255, so it stays inside the 256 entries without a range
            // check.
            return kRoomEvents[tag];
        case ServerServiceType::IsoRoom:
            return kIsoRoomEvents[tag];
        default:
            return false;
    }
}

}  // namespace ql
