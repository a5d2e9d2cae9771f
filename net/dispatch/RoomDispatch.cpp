/*
 * Describes the plain room service, including its voice and tip-jar messages, as one constant.
 * Bytes enter through Open, which fixes the envelope type, and the union's traits link each listed
 * C++ type to its value in the union's enum.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Room_generated.h"

namespace ql::detail {

namespace room = fbs::networking::socket::room;
namespace world = fbs::networking::socket::world;

namespace {

// The iso-room file includes the same generated header and also has a ServerContent, so the root
// type named here is what keeps the two envelopes apart.
OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<room::ServerContent>(data, size, "A room message");
}

}  // namespace

// world::LeaveRoomResponse is the one entry from the world namespace. It is looked up through
// room's traits and is absent from kWorldDispatch, so it must stay in this list even though its
// name suggests the other service.
constinit const ServiceDispatch kRoomDispatch = ServiceOf<
    room::AnyServerContent, room::AnyServerContentTraits, room::InviteUsersResponse, room::AvatarEmoteEvent,
    room::UpdateRoomProfileResponse, room::GetRoomProfileResponse, room::SendKarmaResponse,
    room::CreateRoomResponse, room::GetBannedUsersResponse, room::DeleteRoomResponse, room::ChangeRoomEvent,
    room::SetIdleAnimationResponse, room::IdleAnimationChangedEvent, room::SendReactionResponse,
    room::SentReactionEvent, room::SpamDetectedEvent, room::BoostRoomResponse, room::RoomBoostedEvent,
    room::voice::AcceptSpeakerResponse, room::voice::AddVoiceTimeResponse, room::voice::InviteSpeakerResponse,
    room::voice::RemoveSpeakerResponse, room::voice::SpeakerInvitationEvent,
    room::voice::VoiceTimeUpdatedEvent, room::voice::ChangeMuteStatusResponse,
    room::voice::EndVoiceTimeResponse, room::TipReactionEvent, room::CancelQuickChatRoomJoinResponse,
    room::JoinQuickChatRoomResponse, room::UpdateQuickChatRoomProgressEvent, room::SendTipResponse,
    room::tip_jar::GetRecentTipsResponse, room::tip_jar::GetTopTippersResponse,
    room::tip_jar::ClaimTipJarResponse, room::tip_jar::GetTipJarResponse,
    room::tip_jar::DeleteRecentTipMessageResponse, room::tip_jar::TipJarOwnerUpdateEvent,
    room::ChannelMessageEvent, room::SendChannelMessageResponse, world::LeaveRoomResponse,
    room::RoomModeratedEvent, room::SendEmojiReactionResponse, room::GetDirectoryResponse,
    room::GetDirectorySectionResponse, room::CreateExperienceInviteResponse,
    room::GetExperienceInviteResponse, room::GetConnectedRoomResponse, room::LogAdClickResponse,
    room::LogAdImpressionResponse, room::tip_jar::GetTipOptionsResponse>(&Open);

}  // namespace ql::detail
