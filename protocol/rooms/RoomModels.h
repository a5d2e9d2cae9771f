#pragma once

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fbs::room {
struct RoomAddress;
struct RoomInfo;
enum class RoomType : uint8_t;
enum class AccessPolicy : uint8_t;
namespace directory {
enum class DirectoryBadge : uint8_t;
}
}  // namespace fbs::room

namespace ql::rooms {

// A room's or world's address as the client keeps it. Id is the room's id
// (a world's id for ThreeD and ThreeDPrivate) even when the address names
// the room by its code name; empty when the server sent none.
struct RoomAddressValue {
    std::string Id;
    fbs::room::RoomType Type{};
    std::optional<std::string> CodeName;
    std::optional<std::string> DisplayName;
    std::optional<std::string> InstanceId;

    // Only 3D worlds have instances; both 2D kinds share one scene.
    bool IsWorld() const;

    // An empty InstanceId is none.
    static RoomAddressValue Read(const fbs::room::RoomAddress& address);

    // Type always (Iso, the default, stays unwritten); CodeName when known,
    // and then no Id; otherwise Id when known; DisplayName when known;
    // InstanceId only for a world with a non-empty one.
    flatbuffers::Offset<fbs::room::RoomAddress> Write(flatbuffers::FlatBufferBuilder& builder) const;

    bool operator==(const RoomAddressValue&) const = default;
};

// The RoomInfo of the room designer's snapshot. Name, Address and
// ContentLanguage are required; AccessPolicy is written unless it is
// Everyone, and Category stays Hangout, the default, so unwritten.
struct SnapshotRoomInfo {
    std::optional<std::string> Name;
    std::optional<RoomAddressValue> Address;
    fbs::room::AccessPolicy AccessPolicy{};
    std::optional<std::string> ContentLanguage;
};

// Throws FlatBufferCheckException naming the first required field missing,
// before anything is added to the builder.
flatbuffers::Offset<fbs::room::RoomInfo> WriteSnapshotRoomInfo(flatbuffers::FlatBufferBuilder& builder,
                                                              const SnapshotRoomInfo& info);

// What the client makes of a received RoomInfo.
bool IsBoosted(const fbs::room::RoomInfo& info);
bool HasBadge(const fbs::room::RoomInfo& info, fbs::room::directory::DirectoryBadge badge);
bool IsEventRoom(const fbs::room::RoomInfo& info);
// MediaUrl when present, else ImageUrl; empty when neither is.
std::string_view Thumbnail(const fbs::room::RoomInfo& info);
// When the room's voice chat ends, counted from the table's receipt; none
// without voice chat (VoiceChatEndsIn absent or 0).
std::optional<std::chrono::steady_clock::time_point> VoiceChatEnd(const fbs::room::RoomInfo& info,
                                                                  std::chrono::steady_clock::time_point receivedAt);

}  // namespace ql::rooms
