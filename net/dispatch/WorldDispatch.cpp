/*
 * Describes the world service as one constant: Open fixes the envelope type for raw bytes, and the
 * list names the responses carried by the world union.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/World_generated.h"

namespace ql::detail {

namespace world = fbs::networking::socket::world;

namespace {

OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<world::ServerContent>(data, size, "A world message");
}

}  // namespace

// This list holds responses only. GetBannedUsersResponse shares its name with a room message but
// is a separate type with its own union value, so the namespace prefix decides which one is meant.
constinit const ServiceDispatch kWorldDispatch =
    ServiceOf<world::AnyServerContent, world::AnyServerContentTraits, world::ConnectWorldResponse,
              world::GetWorldProfileResponse, world::SearchWorldsResponse, world::GetFeaturedWorldsResponse,
              world::GetFollowedWorldsResponse, world::GetWorldFollowersResponse, world::FollowWorldResponse,
              world::LikeWorldResponse, world::ReviewWorldResponse, world::EditWorldReviewResponse,
              world::GetWorldReviewsResponse, world::GetWorldReleaseNotesResponse,
              world::GetFollowedWorldsResponseV2, world::CreateOwnedRoomResponse,
              world::UpdateOwnedRoomResponse, world::RenewOwnedRoomResponse, world::CancelOwnedRoomResponse,
              world::DeleteOwnedRoomResponse, world::BanUserResponse, world::UnbanUserResponse,
              world::GetBannedUsersResponse, world::GetWorldsResponse>(&Open);

}  // namespace ql::detail
