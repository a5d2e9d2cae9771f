#pragma once

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string_view>

#include "protocol/ClientContentExtensions.h"
#include "protocol/Events_generated.h"
#include "protocol/FlatBufferBuilderPool.h"

namespace ql {

namespace events_fbs = fbs::networking::socket::events;

// Finishes `builder` with the events service's ClientContent around
// `request`, tagged with the request's member of the client union, and wraps
// the bytes in an Event envelope. A table that is no member does not compile.
template <class Request>
ClientRequest WrapEventRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = events_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != events_fbs::AnyClientContent::NONE, "not a message of the events service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// The server member that answers an events request. Client and server number
// the pairs differently from tag 9 on, and the client tags jump to 100 where
// the server's go on from 20, so a request waits for this type under its own
// envelope id (Session::SendAsync<Request, EventAnswer<Request>>).
template <class Request>
struct EventAnswerOf;

template <class Request>
using EventAnswer = typename EventAnswerOf<Request>::type;

#define QL_EVENT_ANSWER(Request, Response)      \
    template <>                                 \
    struct EventAnswerOf<events_fbs::Request> { \
        using type = events_fbs::Response;      \
    };
QL_EVENT_ANSWER(GetEventInfoRequest, GetEventInfoResponse)
QL_EVENT_ANSWER(GetEventRoomInfoRequest, GetEventRoomInfoResponse)
QL_EVENT_ANSWER(IncrementLuckyTokenBoostRequest, IncrementLuckyTokenBoostResponse)
QL_EVENT_ANSWER(GetTierRewardsRequest, GetTierRewardsResponse)
QL_EVENT_ANSWER(RefillEnergyRequest, RefillEnergyResponse)
QL_EVENT_ANSWER(ClaimCrewChestCycleTierRequest, ClaimCrewChestCycleTierResponse)
QL_EVENT_ANSWER(GetLeaderboardRequest, GetLeaderboardResponse)
QL_EVENT_ANSWER(StartPartyTimeRequest, StartPartyTimeResponse)
QL_EVENT_ANSWER(style::SubmitOutfitRequest, style::SubmitOutfitResponse)
QL_EVENT_ANSWER(style::GetContestantsRequest, style::GetContestantsResponse)
QL_EVENT_ANSWER(style::JudgeContestantsRequest, style::JudgeContestantsResponse)
QL_EVENT_ANSWER(style::IncrementEntryLuckyTokenBoostRequest, style::IncrementEntryLuckyTokenBoostResponse)
QL_EVENT_ANSWER(prank::PrankRequest, prank::PrankResponse)
QL_EVENT_ANSWER(donate::DonateRequest, donate::DonateResponse)
QL_EVENT_ANSWER(donate::ScavengeRequest, donate::ScavengeResponse)
QL_EVENT_ANSWER(GetCrewRecentEventPerformanceRequest, GetCrewRecentEventPerformanceResponse)
QL_EVENT_ANSWER(GetCrewEventDetailsRequest, GetCrewEventDetailsResponse)
QL_EVENT_ANSWER(GetLeaderboardRequestV2, GetLeaderboardResponseV2)
QL_EVENT_ANSWER(GetTierRewardsRequestV2, GetTierRewardsResponseV2)
QL_EVENT_ANSWER(ootd::GetOOTDInfoRequest, ootd::GetOOTDInfoResponse)
QL_EVENT_ANSWER(ootd::SubmitOOTDRequest, ootd::SubmitOOTDResponse)
QL_EVENT_ANSWER(GetLocalRanksRequest, GetLocalRanksResponse)
QL_EVENT_ANSWER(ootd::CheckOOTDRequest, ootd::CheckOOTDResponse)
#undef QL_EVENT_ANSWER

// The vote on a judged pair: for one contestant, or with a pair of magic
// glasses, which the server judges itself.
enum class JudgeVote { ForA, ForB, MagicGlasses };

// The events requests whose fields follow rules beyond their tables: each
// writes its strings, then the request, and returns the request's offset in
// `builder`. Requests without such rules are written with their generated
// Create functions.
class EventRequests {
public:
    // The vote on the pair shown, `a` and `b` as the last answer gave them
    // (null when not known, which sends entry 0). Magic glasses send A's
    // entry.
    static flatbuffers::Offset<events_fbs::style::JudgeContestantsRequest> Judge(
        flatbuffers::FlatBufferBuilder& builder, std::string_view eventId,
        const fbs::events::style::StyleContestant* a, const fbs::events::style::StyleContestant* b,
        JudgeVote vote);

    // The daily challenge's contents; `versionHash` is that of the last
    // answer, absent before the first.
    static flatbuffers::Offset<events_fbs::ootd::GetOOTDInfoRequest> OOTDInfo(
        flatbuffers::FlatBufferBuilder& builder, std::optional<std::string_view> versionHash);

    // The look, written with the outfit's own writer first; no emote (an
    // empty id), no background, not square.
    static flatbuffers::Offset<events_fbs::ootd::SubmitOOTDRequest> SubmitOOTD(
        flatbuffers::FlatBufferBuilder& builder,
        flatbuffers::Offset<fbs::clothing::ClothingEntityList> clothes);

    // One page of a crew's members in an event, always of theme 0; the
    // first page has no cursor, each further one the last member held.
    static flatbuffers::Offset<events_fbs::GetCrewEventDetailsRequest> CrewEventDetails(
        flatbuffers::FlatBufferBuilder& builder, std::string_view crewId, std::string_view eventId,
        std::optional<std::string_view> lastMemberId);
};

}  // namespace ql
