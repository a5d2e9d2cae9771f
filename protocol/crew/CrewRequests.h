#pragma once

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string_view>

#include "protocol/ClientContentExtensions.h"
#include "protocol/Crew_generated.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/crew/CrewFlag.h"

namespace ql {

namespace crew_fbs = fbs::networking::socket::crew;

// Finishes `builder` with the crew service's ClientContent around `request`,
// tagged with the request's member of the client union, and wraps the bytes
// in a Crew envelope. A table that is no member does not compile.
template <class Request>
ClientRequest WrapCrewRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = crew_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != crew_fbs::AnyClientContent::NONE, "not a message of the crew service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// The server member that answers a crew request: the member of the same
// stem ending in "Response". The tags of the two unions part after 12
// (profile 13 is answered by 14, invites 14 by 16, cancel 15 by 17), so a
// request waits for this type under its own envelope id
// (Session::SendAsync<Request, CrewAnswer<Request>>).
template <class Request>
struct CrewAnswerOf;

template <class Request>
using CrewAnswer = typename CrewAnswerOf<Request>::type;

#define QL_CREW_ANSWER(Request, Response)      \
    template <>                                \
    struct CrewAnswerOf<crew_fbs::Request> {   \
        using type = crew_fbs::Response;       \
    };
QL_CREW_ANSWER(CreateCrewRequest, CreateCrewResponse)
QL_CREW_ANSWER(DisbandCrewRequest, DisbandCrewResponse)
QL_CREW_ANSWER(FindCrewsRequest, FindCrewsResponse)
QL_CREW_ANSWER(GetCrewMembersRequest, GetCrewMembersResponse)
QL_CREW_ANSWER(GetCrewActivitiesRequest, GetCrewActivitiesResponse)
QL_CREW_ANSWER(GetCrewRoomsRequest, GetCrewRoomsResponse)
QL_CREW_ANSWER(JoinCrewRequest, JoinCrewResponse)
QL_CREW_ANSWER(QuitCrewRequest, QuitCrewResponse)
QL_CREW_ANSWER(SendCrewInvitationRequest, SendCrewInvitationResponse)
QL_CREW_ANSWER(SetMemberStatusRequest, SetMemberStatusResponse)
QL_CREW_ANSWER(UpdateCrewRequest, UpdateCrewResponse)
QL_CREW_ANSWER(GetJoinRequestsRequest, GetJoinRequestsResponse)
QL_CREW_ANSWER(GetCrewProfileRequest, GetCrewProfileResponse)
QL_CREW_ANSWER(GetCrewInvitesRequest, GetCrewInvitesResponse)
QL_CREW_ANSWER(CancelCrewInviteRequest, CancelCrewInviteResponse)
#undef QL_CREW_ANSWER

// What the user edits of a crew: the create and update requests carry all
// of it.
struct CrewDraft {
    std::string_view Name;
    crew::CrewFlagDesign Flag;
    // None, or an empty text, leaves the description unwritten.
    std::optional<std::string_view> Description;
    bool Open = false;
};

// What the user does to someone in the crew's member list.
enum class MemberAction {
    AcceptJoinRequest,
    DeclineJoinRequest,
    Promote,
    Demote,
    Remove,
};

// The crew requests whose fields follow rules beyond their tables: each
// writes its strings and sub-tables, then the request, and returns the
// request's offset in `builder`. Requests without such rules are written
// with their generated Create functions.
class CrewRequests {
public:
    static flatbuffers::Offset<crew_fbs::CreateCrewRequest> Create(flatbuffers::FlatBufferBuilder& builder,
                                                                   const CrewDraft& draft);
    static flatbuffers::Offset<crew_fbs::UpdateCrewRequest> Update(flatbuffers::FlatBufferBuilder& builder,
                                                                   const CrewDraft& draft);

    // Searches once the user has typed three characters (counted as code
    // points); a shorter text sends an empty, present name, which asks for
    // the list shown before any search.
    static flatbuffers::Offset<crew_fbs::FindCrewsRequest> Find(flatbuffers::FlatBufferBuilder& builder,
                                                                std::string_view searchText);

    // The client always asks for the first page, so Page stays unwritten.
    static flatbuffers::Offset<crew_fbs::GetCrewMembersRequest> Members(flatbuffers::FlatBufferBuilder& builder,
                                                                        std::string_view crewId);

    // One page of the invitees: the first has no cursor, the next names the
    // last invitee the list already holds.
    static flatbuffers::Offset<crew_fbs::GetCrewInvitesRequest> Invites(
        flatbuffers::FlatBufferBuilder& builder, std::string_view crewId,
        std::optional<std::string_view> lastInviteeId);

    // The rank `action` asks for, given the member's rank now: accepting
    // makes a Member, declining and removing send NONE, promotion and
    // demotion move one step between Member and Founder. Nullopt where the
    // step leads nowhere (promoting a Founder, demoting a Member, or either
    // of someone below Member).
    static std::optional<fbs::crew::CrewRank> RankFor(MemberAction action, fbs::crew::CrewRank current);

    // Throws ArgumentException when RankFor has no rank for the step.
    static flatbuffers::Offset<crew_fbs::SetMemberStatusRequest> SetMemberStatus(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId, MemberAction action,
        fbs::crew::CrewRank current);
};

// Answers that mean nothing without one field. The server's table verifies
// without it (readers never check required fields), so this throws
// ProtocolException naming table and field, and the request fails as an
// error response would have failed it.
class CrewAnswers {
public:
    static const fbs::crew::CrewProfile& Profile(const crew_fbs::GetCrewProfileResponse& answer);
};

}  // namespace ql
