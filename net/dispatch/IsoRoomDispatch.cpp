/*
 * Describes the iso-room service as one constant made of an envelope type, a union and a list of
 * messages. The envelope and the union both come from the iso namespace, while the messages come
 * partly from iso and partly from the plain room schema.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Room_generated.h"

namespace ql::detail {

namespace room = fbs::networking::socket::room;
namespace iso = fbs::networking::socket::room::iso;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<iso::ServerContent>(data, size, "An iso-room message");
}

}  // namespace

// The room:: entries, such as AvatarJoinedEvent and FriendJoinedEvent, are looked up through iso's
// traits, and kRoomDispatch does not list them. Versions of a message are separate types, so
// GetRoomDirectoryResponse, its V2 and its V4 each have an entry.
constinit const ServiceDispatch kIsoRoomDispatch = ServiceOf<
    iso::AnyServerContent, iso::AnyServerContentTraits, iso::ConnectRoomResponse, room::AvatarChangedEvent,
    room::AvatarJoinedEvent, room::AvatarLeftEvent, room::VWChatEvent, room::SetIndicatorEvent,
    iso::RoomChangedEvent, iso::FloorHitEvent, iso::GetRoomTemplatesResponse, iso::GetKarmaListResponse,
    iso::ShowKarmaButtonEvent, iso::GetRoomDirectoryResponse, iso::DeployRoomStructuresResponse,
    iso::GetRoomListResponse, iso::PickupFurnitureResponse, iso::ModerateRoomResponse,
    iso::party::CreatePartyResponse, iso::party::EditPartyResponse, iso::party::EndPartyResponse,
    iso::party::GavePartyHeartEvent, iso::party::GetPartiesResponse, iso::party::GetPartyDetailsResponse,
    iso::party::GetPartyLeaderboardResponse, iso::party::GetPartyResponse, iso::party::GivePartyHeartResponse,
    iso::party::PartyUpdatedEvent, iso::party::GetDefaultPartyOptionsResponse, iso::party::ChangeHostResponse,
    iso::GetRoomTeleportsResponse, iso::FurnitureUseEvent, iso::AnchorHitEvent, iso::FloorHitResponse,
    iso::AnchorHitResponse, iso::ChangeRoomPrivilegeResponse, iso::SearchRoomsResponseV2,
    iso::FurnitureUseResponse, iso::FurnitureUseEventV2, iso::RoomChangedEventV2,
    iso::GetRoomDirectoryResponseV2, iso::BanRoomFromDirectoryResponse,
    iso::GetRoomDirectoryCategoriesResponse, iso::SpectatorCountChangedEvent, iso::GetSpectatorListResponse,
    iso::GetRoomDirectoryResponseV4, iso::GetRoomResponse, iso::RoomModeratorsUpdatedEvent,
    room::FriendJoinedEvent>(&Open);

}  // namespace ql::detail
