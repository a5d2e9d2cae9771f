#pragma once

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Room_generated.h"

namespace ql::rooms {

namespace room_fbs = fbs::networking::socket::room;

// Finishes `builder` with the room service's ClientContent around `request`,
// tagged with the request's member of the client union, and wraps the bytes
// in a Room envelope. LeaveCurrentRoomEvent, which the iso-room union also
// names, goes out here as room member 2, the only way the client sends it.
// A table that is no member does not compile.
template <class Request>
ClientRequest WrapRoomRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = room_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != room_fbs::AnyClientContent::NONE, "not a message of the room service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// How a join names its room: by the room's id alone, or by a code name or
// an owner's user id, which the server resolves.
enum class JoinAddressKind { RoomId, CodeName, Owner };

struct JoinAddress {
    // The raw room id; empty when the address names the room otherwise and
    // the id is not known yet.
    std::string RoomId;
    JoinAddressKind Kind = JoinAddressKind::RoomId;
    // The code name or the owner's id for those kinds; unused for RoomId.
    std::string Value;
    std::optional<std::string> DestinationId;
};

// The user's settings that shape a join.
struct JoinPreferences {
    bool HiddenSpectator = false;
    // The selected content languages, in the order the user chose them.
    std::span<const std::string> ContentLanguages;
};

// What started the join, and whether the user confirmed the retry of a join
// the server refused for want of an administrator override.
struct JoinOrigin {
    std::optional<std::string> Deeplink;
    std::optional<std::string> ExperienceInviteId;
    bool AdminAccessOverride = false;
};

// A room's settings as the user enters them when creating a room or saving
// its settings. Every text travels as the user wrote it, like chat lines:
// the room screens escape them before they become rich text.
struct RoomSettings {
    std::string Name;
    std::optional<std::string> Description;
    int32_t MaxCount = 0;
    fbs::room::AccessPolicy AccessPolicy{};
    std::optional<std::string> MusicDisplayName;
    std::optional<std::string> MusicUrl;
    std::optional<std::string> ContentLanguage;
    std::optional<std::string> Subcategory;
    bool AllowsSpectating = true;
    bool Requires18Plus = false;
};

// The two ids of the room the user is in: the room's own and that of the
// instance running on the server. Which one a request carries is part of
// the request, so the writers below take both and pick.
struct RoomIds {
    std::string RoomId;
    std::string InstanceId;
};

// The room requests and client events whose fields follow rules beyond
// their tables: each writes its strings and vectors, then the table, and
// returns its offset in `builder`. Where a Part leaves a field to the
// generated Create function (a default of 1 or true stays unwritten there
// too), that function is used directly. Required fields are written by
// every writer here, so the end operations never refuse them.
class RoomRequests {
public:
    // ---- Joining and leaving ---------------------------------------------

    // RoomId always (the raw id, possibly empty); Codename or OwnerId by the
    // address's kind, never both; Spectator with the hidden-spectator
    // setting on and PlayerOrSpectator otherwise; the first selected content
    // language, or "en" with none.
    static flatbuffers::Offset<room_fbs::ConnectRoomRequest> Connect(flatbuffers::FlatBufferBuilder& builder,
                                                                     const JoinAddress& address,
                                                                     const JoinPreferences& preferences,
                                                                     const JoinOrigin& origin);

    // ---- Rooms -----------------------------------------------------------

    // Always an iso room; AllowsSpectating is written only when false.
    static flatbuffers::Offset<room_fbs::CreateRoomRequest> CreateRoom(
        flatbuffers::FlatBufferBuilder& builder, const RoomSettings& settings, std::string_view layoutName,
        std::optional<std::string_view> crewId);

    // Pictures travel as the keys of their uploads; none is an absent key.
    static flatbuffers::Offset<room_fbs::UpdateRoomProfileRequest> UpdateProfile(
        flatbuffers::FlatBufferBuilder& builder, std::string_view roomId, const RoomSettings& settings,
        bool isHome, std::optional<std::string_view> thumbnailFileKey,
        std::optional<std::string_view> imageFileKey);

    // By code name the required RoomId is the empty string.
    static flatbuffers::Offset<room_fbs::GetRoomProfileRequest> ProfileById(
        flatbuffers::FlatBufferBuilder& builder, std::string_view roomId);
    static flatbuffers::Offset<room_fbs::GetRoomProfileRequest> ProfileByCodeName(
        flatbuffers::FlatBufferBuilder& builder, std::string_view codeName);

    // Paid with boost tokens; one boost leaves BoostAmount unwritten.
    static flatbuffers::Offset<room_fbs::BoostRoomRequest> Boost(flatbuffers::FlatBufferBuilder& builder,
                                                                 std::string_view roomId,
                                                                 std::string_view instanceId,
                                                                 uint32_t amount);

    // ---- In the room -----------------------------------------------------

    // The line trimmed of surrounding white space, in a grey bubble, public
    // without a whisper target; nullopt, and nothing written, when nothing
    // is left after trimming.
    static std::optional<flatbuffers::Offset<room_fbs::VWChatEvent>> Chat(
        flatbuffers::FlatBufferBuilder& builder, std::string_view instanceId, std::string_view localUserId,
        std::string_view text, std::optional<std::string_view> whisperTargetId);

    // The local avatar plays the emote: its id goes in ClientId and
    // TargetAvatarId, the emote's in EmoteState and EmoteId.
    static flatbuffers::Offset<room_fbs::AvatarEmoteEvent> Emote(flatbuffers::FlatBufferBuilder& builder,
                                                                 std::string_view instanceId,
                                                                 std::string_view localAvatarId,
                                                                 std::string_view emoteId);

    // `indicator` already written (a user-status indicator), or none to
    // clear the local user's status.
    static flatbuffers::Offset<room_fbs::SetIndicatorEvent> SetIndicator(
        flatbuffers::FlatBufferBuilder& builder, std::string_view instanceId, std::string_view localUserId,
        flatbuffers::Offset<fbs::room::indicator::Indicator> indicator);

    // "idle" when the user chose none.
    static flatbuffers::Offset<room_fbs::SetIdleAnimationRequest> SetIdleAnimation(
        flatbuffers::FlatBufferBuilder& builder, std::string_view instanceId,
        std::optional<std::string_view> animation);

    // ---- Voice: the room id, save the mute change's instance id ----------

    static flatbuffers::Offset<room_fbs::voice::AcceptSpeakerRequest> AcceptSpeaker(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room);
    static flatbuffers::Offset<room_fbs::voice::AddVoiceTimeRequest> AddVoiceTime(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room);
    static flatbuffers::Offset<room_fbs::voice::InviteSpeakerRequest> InviteSpeaker(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view userId);
    static flatbuffers::Offset<room_fbs::voice::RemoveSpeakerRequest> RemoveSpeaker(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view userId);
    // The new mute state with the local user's current deafened state.
    static flatbuffers::Offset<room_fbs::voice::ChangeMuteStatusRequest> ChangeMuteStatus(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view localUserId,
        bool muted, bool deafened);
    static flatbuffers::Offset<room_fbs::voice::EndVoiceTimeRequest> EndVoiceTime(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room);

    // ---- Tip jars: always the room id of the jar's room ------------------

    static flatbuffers::Offset<room_fbs::tip_jar::GetTipJarRequest> GetTipJar(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view tipJarId);
    static flatbuffers::Offset<room_fbs::tip_jar::ClaimTipJarRequest> ClaimTipJar(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view tipJarId);
    // Pages count from 0.
    static flatbuffers::Offset<room_fbs::tip_jar::GetRecentTipsRequest> RecentTips(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, uint32_t page);
    static flatbuffers::Offset<room_fbs::tip_jar::GetTopTippersRequest> TopTippers(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, uint32_t page);
    static flatbuffers::Offset<room_fbs::tip_jar::DeleteRecentTipMessageRequest> DeleteRecentTipMessage(
        flatbuffers::FlatBufferBuilder& builder, const RoomIds& room, std::string_view recentTipId);

    // ---- Directory -------------------------------------------------------

    // ContentLanguages and Filters are always written, empty when none.
    static flatbuffers::Offset<room_fbs::GetDirectoryRequest> Directory(
        flatbuffers::FlatBufferBuilder& builder, room_fbs::RoomDirectoryPlacement placement,
        std::optional<std::string_view> placementId, std::span<const std::string> contentLanguages,
        std::span<const std::string> filters, std::optional<std::string_view> search);
};

}  // namespace ql::rooms
