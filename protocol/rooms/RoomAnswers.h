#pragma once

#include <optional>
#include <string_view>

#include "protocol/Room_generated.h"

namespace ql::rooms {

namespace room_fbs = fbs::networking::socket::room;

// The server member that answers a room request: the member of the same
// stem ending in "Response". ConnectRoomRequest is the exception: the
// iso-room service's ConnectRoomResponse answers it under the request's
// envelope id. The client events (LeaveCurrentRoomEvent, the keep-alive,
// AvatarEmoteEvent) have no answer.
template <class Request>
struct RoomAnswerOf;

template <class Request>
using RoomAnswer = typename RoomAnswerOf<Request>::type;

#define QL_ROOM_ANSWER(Request, Response)    \
    template <>                              \
    struct RoomAnswerOf<room_fbs::Request> { \
        using type = room_fbs::Response;     \
    };
QL_ROOM_ANSWER(CreateRoomRequest, CreateRoomResponse)
QL_ROOM_ANSWER(UpdateRoomProfileRequest, UpdateRoomProfileResponse)
QL_ROOM_ANSWER(GetRoomProfileRequest, GetRoomProfileResponse)
QL_ROOM_ANSWER(SendKarmaRequest, SendKarmaResponse)
QL_ROOM_ANSWER(GetBannedUsersRequest, GetBannedUsersResponse)
QL_ROOM_ANSWER(DeleteRoomRequest, DeleteRoomResponse)
QL_ROOM_ANSWER(SetIdleAnimationRequest, SetIdleAnimationResponse)
QL_ROOM_ANSWER(SendReactionRequest, SendReactionResponse)
QL_ROOM_ANSWER(BoostRoomRequest, BoostRoomResponse)
QL_ROOM_ANSWER(InviteUsersRequest, InviteUsersResponse)
QL_ROOM_ANSWER(voice::AcceptSpeakerRequest, voice::AcceptSpeakerResponse)
QL_ROOM_ANSWER(voice::AddVoiceTimeRequest, voice::AddVoiceTimeResponse)
QL_ROOM_ANSWER(voice::InviteSpeakerRequest, voice::InviteSpeakerResponse)
QL_ROOM_ANSWER(voice::RemoveSpeakerRequest, voice::RemoveSpeakerResponse)
QL_ROOM_ANSWER(voice::ChangeMuteStatusRequest, voice::ChangeMuteStatusResponse)
QL_ROOM_ANSWER(voice::EndVoiceTimeRequest, voice::EndVoiceTimeResponse)
QL_ROOM_ANSWER(CancelQuickChatRoomJoinRequest, CancelQuickChatRoomJoinResponse)
QL_ROOM_ANSWER(JoinQuickChatRoomRequest, JoinQuickChatRoomResponse)
QL_ROOM_ANSWER(SendTipRequest, SendTipResponse)
QL_ROOM_ANSWER(tip_jar::GetRecentTipsRequest, tip_jar::GetRecentTipsResponse)
QL_ROOM_ANSWER(tip_jar::GetTopTippersRequest, tip_jar::GetTopTippersResponse)
QL_ROOM_ANSWER(tip_jar::ClaimTipJarRequest, tip_jar::ClaimTipJarResponse)
QL_ROOM_ANSWER(tip_jar::GetTipJarRequest, tip_jar::GetTipJarResponse)
QL_ROOM_ANSWER(tip_jar::DeleteRecentTipMessageRequest, tip_jar::DeleteRecentTipMessageResponse)
QL_ROOM_ANSWER(SendChannelMessageRequest, SendChannelMessageResponse)
QL_ROOM_ANSWER(SendEmojiReactionRequest, SendEmojiReactionResponse)
QL_ROOM_ANSWER(GetDirectoryRequest, GetDirectoryResponse)
QL_ROOM_ANSWER(GetDirectorySectionRequest, GetDirectorySectionResponse)
QL_ROOM_ANSWER(CreateExperienceInviteRequest, CreateExperienceInviteResponse)
QL_ROOM_ANSWER(GetExperienceInviteRequest, GetExperienceInviteResponse)
QL_ROOM_ANSWER(GetConnectedRoomRequest, GetConnectedRoomResponse)
QL_ROOM_ANSWER(LogAdClickRequest, LogAdClickResponse)
QL_ROOM_ANSWER(LogAdImpressionRequest, LogAdImpressionResponse)
QL_ROOM_ANSWER(tip_jar::GetTipOptionsRequest, tip_jar::GetTipOptionsResponse)
#undef QL_ROOM_ANSWER

template <>
struct RoomAnswerOf<room_fbs::ConnectRoomRequest> {
    using type = room_fbs::iso::ConnectRoomResponse;
};

// Answers that mean nothing without one table. The server's table verifies
// without it (readers never check required fields), so each of these throws
// ProtocolException naming table and field, and the request fails as an
// error response would have failed it.
class RoomAnswers {
public:
    static const fbs::room::RoomProfile& Profile(const room_fbs::GetRoomProfileResponse& answer);
    static const fbs::room::RoomProfile& Profile(const room_fbs::UpdateRoomProfileResponse& answer);
    static const fbs::user::Wallet& Wallet(const room_fbs::BoostRoomResponse& answer);
    static const fbs::room::TipJar& TipJar(const room_fbs::tip_jar::GetTipJarResponse& answer);

    // The PageId of the section's next page; none on the last page.
    static std::optional<std::string_view> NextPage(const room_fbs::GetDirectorySectionResponse& answer);
};

// Room events whose handling reads a table it cannot do without: each
// reader hands it back, or drops the event with a warning in the log
// (null) when it is missing. An event arrives unasked, so there is no
// request to fail and nothing to raise.
class RoomEvents {
public:
    // The room to move to.
    static const fbs::room::RoomAddress* Read(const room_fbs::ChangeRoomEvent& event);
    static const fbs::avatar::Avatar* Read(const room_fbs::AvatarJoinedEvent& event);
    // The tip jar's new total.
    static const fbs::item::CurrencyCost* Read(const room_fbs::tip_jar::TipJarOwnerUpdateEvent& event);

    // The avatar that plays a received emote: TargetAvatarId, or ClientId
    // when the target is absent or empty.
    static std::string_view EmoteTarget(const room_fbs::AvatarEmoteEvent& event);
};

}  // namespace ql::rooms
