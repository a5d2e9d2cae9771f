/*
 * Builds the client's iso-room requests as FlatBuffers tables: walking, sitting, using and
 * deploying furniture, rights, moderation, and the directory, search and room lists. The caller
 * supplies the builder and gets back an offset into it; nothing here finishes the buffer or sends
 * it. Strings, vectors and nested tables are written before the request that refers to them, since
 * the builder can't start one inside an open table. For the same reason no table may be open in
 * the builder when these methods are called.
 */
#include "protocol/rooms/IsoRoomRequests.h"

#include <limits>
#include <vector>

namespace ql::rooms {

namespace {

flatbuffers::Offset<flatbuffers::String> Text(flatbuffers::FlatBufferBuilder& builder, std::string_view text) {
    // The length is passed because a string_view need not end in a zero byte. Empty text still
    // writes a string of length 0, so the field is present rather than absent.
    return builder.CreateString(text.data(), text.size());
}

flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> Languages(
    flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> languages) {
    std::vector<flatbuffers::Offset<flatbuffers::String>> codes;
    codes.reserve(languages.size());
    // All strings are finished before the vector that holds their offsets is started. With no
    // languages the loop does nothing and an empty vector is written. The order of the codes is
    // kept.
    for (const auto& code : languages)
        codes.push_back(builder.CreateString(code));
    return builder.CreateVector(codes);
}

}  // namespace

flatbuffers::Offset<iso_fbs::FloorHitRequest> IsoRoomRequests::WalkTo(flatbuffers::FlatBufferBuilder& builder,
                                                                      std::string_view roomId, float x, float y,
                                                                      float z, fbs::geometry::IsoDirection facing) {
    const auto room = Text(builder, roomId);
    // The request takes a list of locations, and a walk sends a list of one. Vec3 is a table here,
    // not an inline struct, so it is written first and the vector holds its offset.
    const flatbuffers::Offset<fbs::geometry::Vec3> spot[] = {fbs::geometry::CreateVec3(builder, x, y, z)};
    const auto locations = builder.CreateVector(spot, 1);
    return iso_fbs::CreateFloorHitRequest(builder, room, locations, facing);
}

flatbuffers::Offset<iso_fbs::AnchorHitRequest> IsoRoomRequests::SitOn(flatbuffers::FlatBufferBuilder& builder,
                                                                      std::string_view roomId,
                                                                      std::string_view entityId, uint8_t anchorIx) {
    const auto room = Text(builder, roomId);
    const auto entity = Text(builder, entityId);
    return iso_fbs::CreateAnchorHitRequest(builder, room, entity, anchorIx);
}

std::optional<flatbuffers::Offset<iso_fbs::FurnitureUseRequest>> IsoRoomRequests::Use(
    flatbuffers::FlatBufferBuilder& builder, std::string_view roomId, std::string_view furnitureId,
    std::optional<fbs::furniture::FurnitureVWAction> action, const fbs::furniture::FurnitureAction* pieceActions,
    bool instant) {
    // An action given by the caller wins, and the piece's own list isn't looked at. Without one,
    // the first room action of the piece is used; a piece with no actions, or an absent or empty
    // list, gives nullopt. This is settled before the first write, so a refused use leaves the
    // builder unchanged.
    if (!action) {
        const auto* roomActions = pieceActions ? pieceActions->vw() : nullptr;
        if (roomActions == nullptr || roomActions->size() == 0)
            return std::nullopt;
        action = roomActions->Get(0);
    }
    const auto room = Text(builder, roomId);
    const auto piece = Text(builder, furnitureId);
    // The action is set by now, either by the caller or from the list above, so reading it here is
    // valid.
    return iso_fbs::CreateFurnitureUseRequest(builder, room, piece, *action, instant);
}

flatbuffers::Offset<iso_fbs::DeployRoomStructuresRequest> IsoRoomRequests::Deploy(
    flatbuffers::FlatBufferBuilder& builder, std::string_view roomId,
    std::span<const flatbuffers::Offset<fbs::furniture::FurnitureEntity>> changed,
    flatbuffers::Offset<fbs::furniture::FurnitureEntity> backdrop) {
    const auto room = Text(builder, roomId);
    // The pieces must already have been written in this same builder, as an offset means nothing
    // in another one. An empty span gives an empty vector.
    const auto structures = builder.CreateVector(changed.data(), changed.size());
    // A null backdrop offset leaves the field out of the request.
    return iso_fbs::CreateDeployRoomStructuresRequest(builder, room, structures, backdrop);
}

flatbuffers::Offset<iso_fbs::ChangeRoomPrivilegeRequest> IsoRoomRequests::SetRights(
    flatbuffers::FlatBufferBuilder& builder, std::string_view roomId, std::string_view userId, bool designer,
    bool moderator) {
    const auto room = Text(builder, roomId);
    const auto user = Text(builder, userId);
    // Both rights travel in each request, so a caller that changes one must also pass the value
    // meant for the other.
    return iso_fbs::CreateChangeRoomPrivilegeRequest(builder, room, user, designer, moderator);
}

// Splits a menu choice into the action and its length in seconds: BanOneDay becomes Ban with 24 *
// 3600 = 86400, MuteFifteenMinutes becomes Mute with 15 * 60 = 900. Kick and Unban have no
// duration and carry 0.
std::pair<iso_fbs::RoomModerationAction, int32_t> IsoRoomRequests::ActionOf(Moderation choice) {
    using Action = iso_fbs::RoomModerationAction;
    switch (choice) {
    case Moderation::Kick: return {Action::Kick, 0};
    case Moderation::BanOneHour: return {Action::Ban, 3600};
    case Moderation::BanOneDay: return {Action::Ban, 86400};
    // There is no separate action for a permanent ban: it is a Ban with the largest int32 length,
    // 2147483647 seconds, about 68 years.
    case Moderation::BanForever: return {Action::Ban, std::numeric_limits<int32_t>::max()};
    case Moderation::MuteFiveMinutes: return {Action::Mute, 300};
    case Moderation::MuteFifteenMinutes: return {Action::Mute, 900};
    case Moderation::MuteOneHour: return {Action::Mute, 3600};
    case Moderation::Unban: return {Action::Unban, 0};
    }
    // A choice that matches no case ends up here and is treated as a kick, so a new Moderation
    // value needs its own case above.
    return {Action::Kick, 0};
}

flatbuffers::Offset<iso_fbs::ModerateRoomRequest> IsoRoomRequests::Moderate(flatbuffers::FlatBufferBuilder& builder,
                                                                            std::string_view roomId,
                                                                            std::string_view userId,
                                                                            Moderation choice) {
    const auto [action, length] = ActionOf(choice);
    const auto room = Text(builder, roomId);
    const auto user = Text(builder, userId);
    return iso_fbs::CreateModerateRoomRequest(builder, room, user, action, length);
}

flatbuffers::Offset<iso_fbs::GetRoomDirectoryRequestV4> IsoRoomRequests::DirectoryPage(
    flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> languages, uint32_t page,
    const DirectoryChoice& choice) {
    const auto codes = Languages(builder, languages);
    // Starts as a null offset and stays so when nothing was chosen, which leaves the filter out of
    // the request.
    flatbuffers::Offset<fbs::room::directory::DirectoryRoomFilter> filter;
    if (choice.Category || choice.Feature) {
        // The table has both fields, so the one not chosen is filled with its enum's zero value: a
        // choice of only a feature is sent with category 0.
        filter = fbs::room::directory::CreateDirectoryRoomFilter(
            builder, choice.Category.value_or(fbs::room::directory::DirectoryRoomCategory{}),
            choice.Feature.value_or(fbs::room::directory::DirectoryRoomFeature{}));
    }
    return iso_fbs::CreateGetRoomDirectoryRequestV4(builder, codes, page, filter);
}

flatbuffers::Offset<iso_fbs::SearchRoomsRequestV2> IsoRoomRequests::Search(flatbuffers::FlatBufferBuilder& builder,
                                                                           std::string_view text, int32_t page,
                                                                           std::span<const std::string> languages) {
    const auto query = Text(builder, text);
    const auto codes = Languages(builder, languages);
    return iso_fbs::CreateSearchRoomsRequestV2(builder, query, page, codes);
}

flatbuffers::Offset<iso_fbs::GetRoomListRequest> IsoRoomRequests::RoomsOfUser(flatbuffers::FlatBufferBuilder& builder,
                                                                              std::string_view userId, int32_t page) {
    const auto user = Text(builder, userId);
    // The same request table serves users and crews. Here the crew's place gets a null offset, so
    // that field is absent and only the user is named.
    return iso_fbs::CreateGetRoomListRequest(builder, user, 0, 0, page);
}

flatbuffers::Offset<iso_fbs::GetRoomListRequest> IsoRoomRequests::RoomsOfCrew(flatbuffers::FlatBufferBuilder& builder,
                                                                              std::string_view crewId, int32_t page) {
    const auto crew = Text(builder, crewId);
    // The mirror of the user's list: the user's place is null and the crew id takes the next one.
    // Keep the argument order, since both are string offsets and a swap would still compile.
    return iso_fbs::CreateGetRoomListRequest(builder, 0, crew, 0, page);
}

}  // namespace ql::rooms
