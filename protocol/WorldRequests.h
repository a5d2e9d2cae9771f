#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/World_generated.h"

namespace ql {

namespace world_fbs = fbs::networking::socket::world;

// Finishes `builder` with the world service's ClientContent around
// `request`, tagged with the request's member of the client union, and wraps
// the bytes in a World envelope. A table that is no member does not compile;
// a required field left out has already thrown FlatBufferCheckException when
// the request was ended.
template <class Request>
ClientRequest WrapWorldRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = world_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != world_fbs::AnyClientContent::NONE, "not a request of the world service");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

// Who may enter an owned room.
struct OwnedRoomAccessValue {
    bool All = false;
    bool Friends = false;
    bool Followers = false;
    bool Crew = false;
};

// The creation form of an owned room. The world, title, language and access
// are required by the server: a form without one of them fails when the
// request is built, so nothing is sent.
struct OwnedRoomCreation {
    std::optional<std::string> WorldId;
    std::optional<std::string> Title;
    std::optional<std::string> Language;
    int MaxUsers = 0;
    std::optional<OwnedRoomAccessValue> Access;
    std::vector<std::string> ModeratorIds;
    int Price = 0;
    std::optional<std::string> Description;
    bool Requires18Plus = false;
};

// The settings of an existing owned room. Every field is written; the
// moderators only when the list is being changed.
struct OwnedRoomSettings {
    std::string OwnedRoomId;
    std::string Title;
    std::string Language;
    int MaxUsers = 0;
    OwnedRoomAccessValue Access;
    std::optional<std::vector<std::string>> ModeratorIds;
    std::string Description;
    bool Requires18Plus = false;
};

// The world-service requests: each writes its strings and nested tables,
// then the request, and returns the request's offset in `builder`. Lists
// page from 0; a page size equal to the schema's default of 32 is not
// written.
class WorldRequests {
public:
    static constexpr int PageSize = 32;

    static flatbuffers::Offset<world_fbs::ConnectWorldRequest> Connect(
        flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::room::RoomAddress> address,
        std::optional<std::string_view> inviteId, bool adminAccessOverride);

    // The profile of a world, or of one of its owned rooms.
    static flatbuffers::Offset<world_fbs::GetWorldProfileRequest> Profile(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId,
        std::optional<std::string_view> ownedRoomId);

    // The featured directory always asks with a page size of -1.
    static flatbuffers::Offset<world_fbs::GetFeaturedWorldsRequest> FeaturedWorlds(
        flatbuffers::FlatBufferBuilder& builder, int page);
    // The worlds of one directory section, 32 a page.
    static flatbuffers::Offset<world_fbs::GetWorldsRequest> SectionWorlds(
        flatbuffers::FlatBufferBuilder& builder, std::string_view sectionId, int page);
    // An empty text asks for suggestions.
    static flatbuffers::Offset<world_fbs::SearchWorldsRequest> Search(flatbuffers::FlatBufferBuilder& builder,
                                                                      std::string_view text, int page);
    static flatbuffers::Offset<world_fbs::GetFollowedWorldsRequestV2> FollowedWorlds(
        flatbuffers::FlatBufferBuilder& builder, std::string_view userId, int page, int pageSize);
    static flatbuffers::Offset<world_fbs::GetWorldFollowersRequest> Followers(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page);

    // Following false stops following; it is the default, so only the id
    // travels.
    static flatbuffers::Offset<world_fbs::FollowWorldRequest> Follow(flatbuffers::FlatBufferBuilder& builder,
                                                                     std::string_view worldId, bool follow);
    // None withdraws a like or a dislike.
    static flatbuffers::Offset<world_fbs::LikeWorldRequest> Like(flatbuffers::FlatBufferBuilder& builder,
                                                                 std::string_view worldId,
                                                                 fbs::world::LikeStatus status);
    static flatbuffers::Offset<world_fbs::ReviewWorldRequest> Review(flatbuffers::FlatBufferBuilder& builder,
                                                                     std::string_view worldId,
                                                                     std::string_view content,
                                                                     bool postToFeed);
    static flatbuffers::Offset<world_fbs::EditWorldReviewRequest> EditReview(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view reviewId,
        std::string_view content);
    static flatbuffers::Offset<world_fbs::GetWorldReviewsRequest> Reviews(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page);
    static flatbuffers::Offset<world_fbs::GetWorldReleaseNotesRequest> ReleaseNotes(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page);
    // The latest version alone: page 0 of one entry.
    static flatbuffers::Offset<world_fbs::GetWorldReleaseNotesRequest> LatestReleaseNotes(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId);

    // The moderator list is always written, an empty vector when empty.
    static flatbuffers::Offset<world_fbs::CreateOwnedRoomRequest> CreateOwnedRoom(
        flatbuffers::FlatBufferBuilder& builder, const OwnedRoomCreation& room);
    static flatbuffers::Offset<world_fbs::UpdateOwnedRoomRequest> UpdateOwnedRoom(
        flatbuffers::FlatBufferBuilder& builder, const OwnedRoomSettings& room);
    // `price` is the gold the renewal costs (the profile's owned-room price).
    static flatbuffers::Offset<world_fbs::RenewOwnedRoomRequest> RenewOwnedRoom(
        flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId, int price);
    static flatbuffers::Offset<world_fbs::CancelOwnedRoomRequest> CancelOwnedRoom(
        flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId);
    static flatbuffers::Offset<world_fbs::DeleteOwnedRoomRequest> DeleteOwnedRoom(
        flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId);

    // Bans from a whole world when no owned room is named.
    static flatbuffers::Offset<world_fbs::BanUserRequest> Ban(flatbuffers::FlatBufferBuilder& builder,
                                                              std::string_view worldId,
                                                              std::optional<std::string_view> ownedRoomId,
                                                              std::string_view userId);
    static flatbuffers::Offset<world_fbs::UnbanUserRequest> Unban(flatbuffers::FlatBufferBuilder& builder,
                                                                  std::string_view worldId,
                                                                  std::optional<std::string_view> ownedRoomId,
                                                                  std::string_view userId);
    // The first page has no page token; the next sends the previous answer's
    // NextPageId.
    static flatbuffers::Offset<world_fbs::GetBannedUsersRequest> BannedUsers(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId,
        std::optional<std::string_view> ownedRoomId, std::optional<std::string_view> pageId);
};

// What the client keeps of the answer to joining a world. Pointers are into
// the answer's buffer (or, for the address, the caller's request) and live
// as long as it does.
struct ConnectWorldAnswer {
    static constexpr uint32_t DefaultPlayerLimit = 100;

    std::string ManifestUrl;
    std::string Url;
    // The instance's id when the instance is an owned room.
    std::optional<std::string> OwnedRoomId;
    // The instance's limit, or 100 when the answer names no instance.
    uint32_t PlayerLimit = DefaultPlayerLimit;
    // The address the server resolved, or the requested one when it sent
    // none.
    const fbs::room::RoomAddress* Address = nullptr;
    // Null when the answer names no instance.
    const fbs::world::WorldInstance* Instance = nullptr;

    static ConnectWorldAnswer Read(const world_fbs::ConnectWorldResponse& response,
                                   const fbs::room::RoomAddress* requestedAddress);
};

}  // namespace ql
