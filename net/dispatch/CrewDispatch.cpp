/*
 * Builds the crew service's dispatch table: Open turns payload bytes into a content pointer and
 * tag, and the tag selects the raise function that signals listeners of that member type.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Crew_generated.h"

namespace ql::detail {

namespace crew = fbs::networking::socket::crew;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<crew::ServerContent>(data, size, "A crew message");
}

}  // namespace

// Slots are filled by union tag, so the order of this list is free; a type left out keeps null in
// both Members and Tables.
constinit const ServiceDispatch kCrewDispatch =
    ServiceOf<crew::AnyServerContent, crew::AnyServerContentTraits, crew::CreateCrewResponse,
              crew::DisbandCrewResponse, crew::FindCrewsResponse, crew::GetCrewMembersResponse,
              crew::GetCrewActivitiesResponse, crew::GetCrewRoomsResponse, crew::JoinCrewResponse,
              crew::QuitCrewResponse, crew::SendCrewInvitationResponse, crew::SetMemberStatusResponse,
              crew::UpdateCrewResponse, crew::GetJoinRequestsResponse, crew::NewJoinRequestEvent,
              crew::GetCrewProfileResponse, crew::CrewUpdatedEvent, crew::GetCrewInvitesResponse,
              crew::CancelCrewInviteResponse>(&Open);

}  // namespace ql::detail
