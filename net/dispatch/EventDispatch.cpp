/*
 * Ties the event service's message types to their signals. Open verifies a buffer and yields its
 * content and tag; the tag indexes the table for the raise function, which returns early when its
 * signal has no listeners.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Events_generated.h"

namespace ql::detail {

namespace events = fbs::networking::socket::events;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    // A buffer too short for a root offset is refused before it is read: 3 bytes throw
    // ProtocolException, "An event message is not a valid buffer (3 bytes)."
    return OpenContent<events::ServerContent>(data, size, "An event message");
}

}  // namespace

// Types from the nested namespaces belong to the same union and so share one tag space; the V2
// responses hold slots of their own.
constinit const ServiceDispatch kEventDispatch = ServiceOf<
    events::AnyServerContent, events::AnyServerContentTraits, events::GetEventInfoResponse,
    events::GetEventRoomInfoResponse, events::IncrementLuckyTokenBoostResponse,
    events::GetTierRewardsResponse, events::RefillEnergyResponse, events::ClaimCrewChestCycleTierResponse,
    events::GetLeaderboardResponse, events::StartPartyTimeResponse, events::PartyTimeStartedEvent,
    events::style::SubmitOutfitResponse, events::style::GetContestantsResponse,
    events::style::JudgeContestantsResponse, events::style::IncrementEntryLuckyTokenBoostResponse,
    events::prank::PrankResponse, events::donate::DonateResponse, events::donate::ScavengeResponse,
    events::ReceivedEventRewardsEvent, events::EventUpdatedEvent, events::ShowCountdownPartyTimePopupEvent,
    events::GetCrewRecentEventPerformanceResponse, events::GetCrewEventDetailsResponse,
    events::GetLeaderboardResponseV2, events::GetTierRewardsResponseV2, events::EventItemIdsUpdatedEvent,
    events::ootd::GetOOTDInfoResponse, events::ootd::SubmitOOTDResponse, events::GetLocalRanksResponse,
    events::ootd::CheckOOTDResponse>(&Open);

}  // namespace ql::detail
