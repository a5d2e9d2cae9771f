#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Room_generated.h"

namespace ql::rooms {

namespace iso_fbs = fbs::networking::socket::room::iso;

// Finishes `builder` with the iso-room service's ClientContent around
// `request`, tagged with the request's member of the client union, and wraps
// the bytes in an IsoRoom envelope. A table that is no member does not
// compile. The leave event, a member here too, travels through the room
// service only and is refused.
template <class Request>
ClientRequest WrapIsoRoomRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = iso_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != iso_fbs::AnyClientContent::NONE, "not a message of the iso-room service");
    static_assert(tag != iso_fbs::AnyClientContent::room_LeaveCurrentRoomEvent,
                  "the leave event is sent through the room service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// The server member that answers an iso-room request: the member of the
// same stem ending in "Response". Tags of requests and answers part from the
// first member on, so a request waits for this type under its own envelope
// id (Session::SendAsync<Request, IsoRoomAnswer<Request>>). The join is
// answered here too (ConnectRoomResponse) but asked through the room
// service. The third directory version has no answer; the client events
// have none.
template <class Request>
struct IsoRoomAnswerOf;

template <class Request>
using IsoRoomAnswer = typename IsoRoomAnswerOf<Request>::type;

#define QL_ISO_ROOM_ANSWER(Request, Response)  \
    template <>                                \
    struct IsoRoomAnswerOf<iso_fbs::Request> { \
        using type = iso_fbs::Response;        \
    };
QL_ISO_ROOM_ANSWER(GetRoomTemplatesRequest, GetRoomTemplatesResponse)
QL_ISO_ROOM_ANSWER(GetKarmaListRequest, GetKarmaListResponse)
QL_ISO_ROOM_ANSWER(GetRoomDirectoryRequest, GetRoomDirectoryResponse)
QL_ISO_ROOM_ANSWER(DeployRoomStructuresRequest, DeployRoomStructuresResponse)
QL_ISO_ROOM_ANSWER(GetRoomListRequest, GetRoomListResponse)
QL_ISO_ROOM_ANSWER(PickupFurnitureRequest, PickupFurnitureResponse)
QL_ISO_ROOM_ANSWER(ModerateRoomRequest, ModerateRoomResponse)
QL_ISO_ROOM_ANSWER(party::CreatePartyRequest, party::CreatePartyResponse)
QL_ISO_ROOM_ANSWER(party::EditPartyRequest, party::EditPartyResponse)
QL_ISO_ROOM_ANSWER(party::EndPartyRequest, party::EndPartyResponse)
QL_ISO_ROOM_ANSWER(party::GetPartiesRequest, party::GetPartiesResponse)
QL_ISO_ROOM_ANSWER(party::GetPartyDetailsRequest, party::GetPartyDetailsResponse)
QL_ISO_ROOM_ANSWER(party::GetPartyLeaderboardRequest, party::GetPartyLeaderboardResponse)
QL_ISO_ROOM_ANSWER(party::GetPartyRequest, party::GetPartyResponse)
QL_ISO_ROOM_ANSWER(party::GivePartyHeartRequest, party::GivePartyHeartResponse)
QL_ISO_ROOM_ANSWER(party::GetDefaultPartyOptionsRequest, party::GetDefaultPartyOptionsResponse)
QL_ISO_ROOM_ANSWER(party::ChangeHostRequest, party::ChangeHostResponse)
QL_ISO_ROOM_ANSWER(GetRoomTeleportsRequest, GetRoomTeleportsResponse)
QL_ISO_ROOM_ANSWER(AnchorHitRequest, AnchorHitResponse)
QL_ISO_ROOM_ANSWER(FloorHitRequest, FloorHitResponse)
QL_ISO_ROOM_ANSWER(ChangeRoomPrivilegeRequest, ChangeRoomPrivilegeResponse)
QL_ISO_ROOM_ANSWER(SearchRoomsRequestV2, SearchRoomsResponseV2)
QL_ISO_ROOM_ANSWER(GetRoomDirectoryRequestV2, GetRoomDirectoryResponseV2)
QL_ISO_ROOM_ANSWER(FurnitureUseRequest, FurnitureUseResponse)
QL_ISO_ROOM_ANSWER(BanRoomFromDirectoryRequest, BanRoomFromDirectoryResponse)
QL_ISO_ROOM_ANSWER(GetRoomDirectoryCategoriesRequest, GetRoomDirectoryCategoriesResponse)
QL_ISO_ROOM_ANSWER(GetSpectatorListRequest, GetSpectatorListResponse)
QL_ISO_ROOM_ANSWER(GetRoomDirectoryRequestV4, GetRoomDirectoryResponseV4)
QL_ISO_ROOM_ANSWER(GetRoomRequest, GetRoomResponse)
#undef QL_ISO_ROOM_ANSWER

// The moderation choices the room menu offers; each sends one action with
// one length and nothing else is ever sent.
enum class Moderation {
    Kick,
    BanOneHour,
    BanOneDay,
    BanForever,
    MuteFiveMinutes,
    MuteFifteenMinutes,
    MuteOneHour,
    Unban,
};

// The category and feature chosen in the directory; neither chosen sends
// no filter, a feature alone sends category 0.
struct DirectoryChoice {
    std::optional<fbs::room::directory::DirectoryRoomCategory> Category;
    std::optional<fbs::room::directory::DirectoryRoomFeature> Feature;
};

// The iso-room requests whose fields follow rules beyond their tables: each
// writes its strings and vectors, then the request, and returns its offset
// in `builder`. Every request that carries a room id requires it, as its
// table does: an empty view is still written, a missing one cannot be.
// Requests without such rules are written with their generated Create
// functions.
class IsoRoomRequests {
public:
    // The one target spot goes as a list of one.
    static flatbuffers::Offset<iso_fbs::FloorHitRequest> WalkTo(flatbuffers::FlatBufferBuilder& builder,
                                                                std::string_view roomId, float x, float y, float z,
                                                                fbs::geometry::IsoDirection facing);

    static flatbuffers::Offset<iso_fbs::AnchorHitRequest> SitOn(flatbuffers::FlatBufferBuilder& builder,
                                                                std::string_view roomId, std::string_view entityId,
                                                                uint8_t anchorIx);

    // The action named, else the first room action of the piece; nullopt,
    // and nothing written, for a piece without room actions.
    static std::optional<flatbuffers::Offset<iso_fbs::FurnitureUseRequest>> Use(
        flatbuffers::FlatBufferBuilder& builder, std::string_view roomId, std::string_view furnitureId,
        std::optional<fbs::furniture::FurnitureVWAction> action, const fbs::furniture::FurnitureAction* pieceActions,
        bool instant);

    // The designer's changes: no changed piece still sends the list, empty.
    // Each entity is built by the caller in the same builder; a null
    // backdrop is left out.
    static flatbuffers::Offset<iso_fbs::DeployRoomStructuresRequest> Deploy(
        flatbuffers::FlatBufferBuilder& builder, std::string_view roomId,
        std::span<const flatbuffers::Offset<fbs::furniture::FurnitureEntity>> changed,
        flatbuffers::Offset<fbs::furniture::FurnitureEntity> backdrop = 0);

    // Both rights go every time.
    static flatbuffers::Offset<iso_fbs::ChangeRoomPrivilegeRequest> SetRights(
        flatbuffers::FlatBufferBuilder& builder, std::string_view roomId, std::string_view userId, bool designer,
        bool moderator);

    static flatbuffers::Offset<iso_fbs::ModerateRoomRequest> Moderate(flatbuffers::FlatBufferBuilder& builder,
                                                                      std::string_view roomId,
                                                                      std::string_view userId, Moderation choice);
    // The action and the length, in seconds, a choice sends.
    static std::pair<iso_fbs::RoomModerationAction, int32_t> ActionOf(Moderation choice);

    // The user's content languages in their order; none chosen is an empty
    // list, never an absent one.
    static flatbuffers::Offset<iso_fbs::GetRoomDirectoryRequestV4> DirectoryPage(
        flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> languages, uint32_t page,
        const DirectoryChoice& choice);
    static flatbuffers::Offset<iso_fbs::SearchRoomsRequestV2> Search(flatbuffers::FlatBufferBuilder& builder,
                                                                     std::string_view text, int32_t page,
                                                                     std::span<const std::string> languages);

    // A user's rooms or a crew's, from page 0; the section page is never
    // written.
    static flatbuffers::Offset<iso_fbs::GetRoomListRequest> RoomsOfUser(flatbuffers::FlatBufferBuilder& builder,
                                                                        std::string_view userId, int32_t page);
    static flatbuffers::Offset<iso_fbs::GetRoomListRequest> RoomsOfCrew(flatbuffers::FlatBufferBuilder& builder,
                                                                        std::string_view crewId, int32_t page);
};

}  // namespace ql::rooms
