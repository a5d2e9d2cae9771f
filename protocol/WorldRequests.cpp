/*
 * Writes world requests into the caller's FlatBufferBuilder and reads the answer to a connect
 * request. A request method first writes its strings, vectors and nested tables, then hands their
 * offsets to the generated Create function, because FlatBuffers cannot start another object while
 * a table is open. The returned offset has meaning only in that builder, and finishing the buffer
 * is left to the caller. Optional texts go through the Text overloads, which turn an absent value
 * into an absent field. ConnectWorldAnswer::Read goes the other way, from a received table to a
 * plain struct.
 */
#include "protocol/WorldRequests.h"

namespace ql {

namespace {

// The length is passed along, so the view needs no terminating zero. An empty view still writes a
// string, of length 0.
flatbuffers::Offset<flatbuffers::String> Text(flatbuffers::FlatBufferBuilder& builder,
                                              std::string_view text) {
    return builder.CreateString(text.data(), text.size());
}

// Offset 0 stands for no object, and the generated Create functions leave such a field out. So
// nullopt sends no field at all, while a present but empty text sends an empty string.
flatbuffers::Offset<flatbuffers::String> Text(flatbuffers::FlatBufferBuilder& builder,
                                              const std::optional<std::string_view>& text) {
    return text ? Text(builder, *text) : 0;
}

flatbuffers::Offset<flatbuffers::String> Text(flatbuffers::FlatBufferBuilder& builder,
                                              const std::optional<std::string>& text) {
    // The explicit view selects the first overload. A std::string converts equally well to a view
    // and to either optional, so passing it directly would be ambiguous.
    return text ? Text(builder, std::string_view(*text)) : 0;
}

// Writes a table of its own, so it has to run before the Create call of the request that refers to
// it. The four flags are passed by position, and a swapped pair would still compile.
flatbuffers::Offset<fbs::world::OwnedRoomAccess> Access(flatbuffers::FlatBufferBuilder& builder,
                                                        const OwnedRoomAccessValue& access) {
    return fbs::world::CreateOwnedRoomAccess(builder, access.All, access.Friends, access.Followers,
                                             access.Crew);
}

}  // namespace

// The address must already be written in this same builder, since only its offset is passed on.
flatbuffers::Offset<world_fbs::ConnectWorldRequest> WorldRequests::Connect(
    flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::room::RoomAddress> address,
    std::optional<std::string_view> inviteId, bool adminAccessOverride) {
    const auto invite = Text(builder, inviteId);
    return world_fbs::CreateConnectWorldRequest(builder, address, invite, adminAccessOverride);
}

flatbuffers::Offset<world_fbs::GetWorldProfileRequest> WorldRequests::Profile(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId,
    std::optional<std::string_view> ownedRoomId) {
    const auto id = Text(builder, worldId);
    const auto room = Text(builder, ownedRoomId);
    return world_fbs::CreateGetWorldProfileRequest(builder, id, room);
}

// The caller chooses only the page; -1 is passed where SectionWorlds passes PageSize.
flatbuffers::Offset<world_fbs::GetFeaturedWorldsRequest> WorldRequests::FeaturedWorlds(
    flatbuffers::FlatBufferBuilder& builder, int page) {
    return world_fbs::CreateGetFeaturedWorldsRequest(builder, page, -1);
}

// The page size is fixed at PageSize, so callers that step through pages must count in that unit.
flatbuffers::Offset<world_fbs::GetWorldsRequest> WorldRequests::SectionWorlds(
    flatbuffers::FlatBufferBuilder& builder, std::string_view sectionId, int page) {
    const auto section = Text(builder, sectionId);
    return world_fbs::CreateGetWorldsRequest(builder, page, PageSize, section);
}

flatbuffers::Offset<world_fbs::SearchWorldsRequest> WorldRequests::Search(
    flatbuffers::FlatBufferBuilder& builder, std::string_view text, int page) {
    const auto query = Text(builder, text);
    return world_fbs::CreateSearchWorldsRequest(builder, query, page);
}

// Here the caller sets the page size, so it must stay the same from page to page for the pages to
// line up.
flatbuffers::Offset<world_fbs::GetFollowedWorldsRequestV2> WorldRequests::FollowedWorlds(
    flatbuffers::FlatBufferBuilder& builder, std::string_view userId, int page, int pageSize) {
    const auto user = Text(builder, userId);
    return world_fbs::CreateGetFollowedWorldsRequestV2(builder, page, pageSize, user);
}

// Generated arguments follow the field order of each table: the id comes before the page here,
// while SectionWorlds passes its section last. Page and size are both integers, so mixing them up
// would not be caught by the compiler.
flatbuffers::Offset<world_fbs::GetWorldFollowersRequest> WorldRequests::Followers(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateGetWorldFollowersRequest(builder, id, page, PageSize);
}

// One request serves both directions, with `follow` telling them apart.
flatbuffers::Offset<world_fbs::FollowWorldRequest> WorldRequests::Follow(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, bool follow) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateFollowWorldRequest(builder, id, follow);
}

flatbuffers::Offset<world_fbs::LikeWorldRequest> WorldRequests::Like(flatbuffers::FlatBufferBuilder& builder,
                                                                     std::string_view worldId,
                                                                     fbs::world::LikeStatus status) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateLikeWorldRequest(builder, id, status);
}

flatbuffers::Offset<world_fbs::ReviewWorldRequest> WorldRequests::Review(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view content,
    bool postToFeed) {
    const auto id = Text(builder, worldId);
    const auto text = Text(builder, content);
    return world_fbs::CreateReviewWorldRequest(builder, id, text, postToFeed);
}

// All three values are string offsets of the same type, so a swapped pair compiles and sends a
// text in the wrong field. Keep the order world, review, text.
flatbuffers::Offset<world_fbs::EditWorldReviewRequest> WorldRequests::EditReview(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view reviewId,
    std::string_view content) {
    const auto world = Text(builder, worldId);
    const auto review = Text(builder, reviewId);
    const auto text = Text(builder, content);
    return world_fbs::CreateEditWorldReviewRequest(builder, world, review, text);
}

flatbuffers::Offset<world_fbs::GetWorldReviewsRequest> WorldRequests::Reviews(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateGetWorldReviewsRequest(builder, id, page, PageSize);
}

flatbuffers::Offset<world_fbs::GetWorldReleaseNotesRequest> WorldRequests::ReleaseNotes(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, int page) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateGetWorldReleaseNotesRequest(builder, id, page, PageSize);
}

// Uses the same request as ReleaseNotes with page 0 and a page size of 1, so it asks for a single
// note and relies on the server listing the newest first.
flatbuffers::Offset<world_fbs::GetWorldReleaseNotesRequest> WorldRequests::LatestReleaseNotes(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId) {
    const auto id = Text(builder, worldId);
    return world_fbs::CreateGetWorldReleaseNotesRequest(builder, id, 0, 1);
}

flatbuffers::Offset<world_fbs::CreateOwnedRoomRequest> WorldRequests::CreateOwnedRoom(
    flatbuffers::FlatBufferBuilder& builder, const OwnedRoomCreation& room) {
    const auto world = Text(builder, room.WorldId);
    const auto title = Text(builder, room.Title);
    const auto language = Text(builder, room.Language);
    // Without access settings no table is written, which differs from a table whose flags are all
    // false.
    const auto access = room.Access ? Access(builder, *room.Access) : 0;
    // Always written, so a room without moderators carries an empty vector and not an absent
    // field.
    const auto moderators = builder.CreateVectorOfStrings(room.ModeratorIds);
    const auto description = Text(builder, room.Description);
    // The price sits between the moderators and the description here; the update request takes no
    // price, so the two argument lists are not interchangeable.
    return world_fbs::CreateCreateOwnedRoomRequest(builder, world, title, language, room.MaxUsers, access,
                                                   moderators, room.Price, description, room.Requires18Plus);
}

flatbuffers::Offset<world_fbs::UpdateOwnedRoomRequest> WorldRequests::UpdateOwnedRoom(
    flatbuffers::FlatBufferBuilder& builder, const OwnedRoomSettings& room) {
    // The explicit views choose the plain text overload, so these texts are always written, even
    // when empty.
    const auto id = Text(builder, std::string_view(room.OwnedRoomId));
    const auto title = Text(builder, std::string_view(room.Title));
    const auto language = Text(builder, std::string_view(room.Language));
    const auto access = Access(builder, room.Access);
    // Three cases stay distinct: nullopt leaves the field out, an empty list writes an empty
    // vector, and a filled list writes its ids.
    const auto moderators = room.ModeratorIds ? builder.CreateVectorOfStrings(*room.ModeratorIds) : 0;
    const auto description = Text(builder, std::string_view(room.Description));
    return world_fbs::CreateUpdateOwnedRoomRequest(builder, id, title, language, room.MaxUsers, access,
                                                   moderators, description, room.Requires18Plus);
}

flatbuffers::Offset<world_fbs::RenewOwnedRoomRequest> WorldRequests::RenewOwnedRoom(
    flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId, int price) {
    const auto id = Text(builder, ownedRoomId);
    return world_fbs::CreateRenewOwnedRoomRequest(builder, id, price);
}

flatbuffers::Offset<world_fbs::CancelOwnedRoomRequest> WorldRequests::CancelOwnedRoom(
    flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId) {
    const auto id = Text(builder, ownedRoomId);
    return world_fbs::CreateCancelOwnedRoomRequest(builder, id);
}

flatbuffers::Offset<world_fbs::DeleteOwnedRoomRequest> WorldRequests::DeleteOwnedRoom(
    flatbuffers::FlatBufferBuilder& builder, std::string_view ownedRoomId) {
    const auto id = Text(builder, ownedRoomId);
    return world_fbs::CreateDeleteOwnedRoomRequest(builder, id);
}

// Without an owned room id the request names only the world and the user. Unban takes the same
// values in the same order, so a ban and its removal can be addressed alike.
flatbuffers::Offset<world_fbs::BanUserRequest> WorldRequests::Ban(flatbuffers::FlatBufferBuilder& builder,
                                                                  std::string_view worldId,
                                                                  std::optional<std::string_view> ownedRoomId,
                                                                  std::string_view userId) {
    const auto world = Text(builder, worldId);
    const auto room = Text(builder, ownedRoomId);
    const auto user = Text(builder, userId);
    return world_fbs::CreateBanUserRequest(builder, world, room, user);
}

flatbuffers::Offset<world_fbs::UnbanUserRequest> WorldRequests::Unban(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId,
    std::optional<std::string_view> ownedRoomId, std::string_view userId) {
    const auto world = Text(builder, worldId);
    const auto room = Text(builder, ownedRoomId);
    const auto user = Text(builder, userId);
    return world_fbs::CreateUnbanUserRequest(builder, world, room, user);
}

// Pages are named by a text id here, not by a number as in the other lists; nullopt leaves the
// field out.
flatbuffers::Offset<world_fbs::GetBannedUsersRequest> WorldRequests::BannedUsers(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId,
    std::optional<std::string_view> ownedRoomId, std::optional<std::string_view> pageId) {
    const auto world = Text(builder, worldId);
    const auto room = Text(builder, ownedRoomId);
    const auto page = Text(builder, pageId);
    return world_fbs::CreateGetBannedUsersRequest(builder, world, room, page);
}

// The texts are copied, but Address and Instance stay pointers into the received buffer, or into
// the one holding `requestedAddress`. Those buffers must outlive any use of the two pointers.
ConnectWorldAnswer ConnectWorldAnswer::Read(const world_fbs::ConnectWorldResponse& response,
                                            const fbs::room::RoomAddress* requestedAddress) {
    ConnectWorldAnswer answer;
    if (const auto* manifest = response.manifest_url())
        answer.ManifestUrl = manifest->str();
    if (const auto* url = response.url())
        answer.Url = url->str();
    // An address in the response takes precedence over the requested one. The result is null when
    // both are missing, so callers have to check it.
    answer.Address = response.address() != nullptr ? response.address() : requestedAddress;
    answer.Instance = response.instance();
    // Without an instance, the player limit and owned room id keep the defaults of a new answer.
    if (answer.Instance != nullptr) {
        answer.PlayerLimit = answer.Instance->player_limit();
        // An instance id counts as an owned room id only when the instance is flagged as one; for
        // any other instance OwnedRoomId stays unset.
        if (answer.Instance->is_owned_room() && answer.Instance->id() != nullptr)
            answer.OwnedRoomId = answer.Instance->id()->str();
    }
    return answer;
}

}  // namespace ql
