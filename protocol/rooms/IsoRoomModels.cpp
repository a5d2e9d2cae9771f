/*
 * Writes a snapshot of a room into a FlatBuffers builder and answers two questions about a
 * received room's boosts: when one ends and how many a user has. The snapshot's child objects are
 * written first and the Room table last, because the builder can't nest them.
 */
#include "protocol/rooms/IsoRoomModels.h"

#include "protocol/Models_generated.h"

namespace ql::rooms {

flatbuffers::Offset<fbs::room::iso::Room> WriteRoomSnapshot(
    flatbuffers::FlatBufferBuilder& builder, const SnapshotRoomInfo& info, std::string_view layoutName,
    std::span<const flatbuffers::Offset<fbs::furniture::FurnitureEntity>> furniture,
    flatbuffers::Offset<fbs::furniture::FurnitureEntity> backdrop) {
    const auto infoOffset = WriteSnapshotRoomInfo(builder, info);
    const auto layout = builder.CreateString(layoutName.data(), layoutName.size());
    const auto pieces = builder.CreateVector(furniture.data(), furniture.size());
    // Starts the table: until Finish() no string, vector or other table may be created in this
    // builder, so new child objects belong above this line.
    fbs::room::iso::RoomBuilder room(builder);
    room.add_info(infoOffset);
    room.add_layout_name(layout);
    room.add_furniture(pieces);
    if (!backdrop.IsNull())
        room.add_backdrop(backdrop);
    return room.Finish();
}

std::chrono::steady_clock::time_point BoostEnd(const fbs::room::iso::RoomBoost& boost,
                                               std::chrono::steady_clock::time_point receivedAt) {
    // The message carries a duration, not a clock time, so receivedAt must be the moment of
    // arrival. A later moment moves the end by the same amount.
    return receivedAt + std::chrono::seconds(boost.ends_in());
}

int BoostsOf(const fbs::room::iso::Room& room, std::string_view userId) {
    const auto* boosts = room.room_boosts();
    if (boosts == nullptr)
        return 0;
    int count = 0;
    for (const auto* boost : *boosts) {
        // A boost without a user id counts for nobody, not even for an empty userId.
        if (boost->user_id() != nullptr && boost->user_id()->string_view() == userId)
            ++count;
    }
    return count;
}

}  // namespace ql::rooms
