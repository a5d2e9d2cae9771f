#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <span>
#include <string_view>

#include "protocol/rooms/RoomModels.h"

namespace fbs::room::iso {
struct Room;
struct RoomBoost;
}  // namespace fbs::room::iso
namespace fbs::furniture {
struct FurnitureEntity;
}

namespace ql::rooms {

// The room designer's snapshot of the room on screen: its info, layout,
// furniture (each piece built by the caller in the same builder) and the
// backdrop when there is one. Avatars and boosts stay absent, the
// moderation and design flags false. Throws FlatBufferCheckException, before
// the room is started, when the info lacks a required field. The caller
// finishes the buffer (no file identifier) and reads it back.
flatbuffers::Offset<fbs::room::iso::Room> WriteRoomSnapshot(
    flatbuffers::FlatBufferBuilder& builder, const SnapshotRoomInfo& info, std::string_view layoutName,
    std::span<const flatbuffers::Offset<fbs::furniture::FurnitureEntity>> furniture,
    flatbuffers::Offset<fbs::furniture::FurnitureEntity> backdrop = 0);

// A boost ends EndsIn seconds after its room arrived.
std::chrono::steady_clock::time_point BoostEnd(const fbs::room::iso::RoomBoost& boost,
                                               std::chrono::steady_clock::time_point receivedAt);

// Each entry is one boost: a user's count is the entries with their id.
int BoostsOf(const fbs::room::iso::Room& room, std::string_view userId);

}  // namespace ql::rooms
