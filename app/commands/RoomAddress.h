#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ql {

// What the value of a room address names.
enum class RoomAddressType : std::int32_t { UserId = 0, RoomId = 1, CodeName = 2 };

// The kind of place: isometric 2D rooms (Iso, Quillmar) or 3D worlds
// (ThreeD, ThreeDPrivate), numbered as the protocol numbers them.
enum class RoomType : std::uint8_t { Iso = 0, Quillmar = 2, ThreeD = 4, ThreeDPrivate = 5 };

// Where a room is: the room of a user, a room by id or by code name, or a
// 3D world and its instance. The room scene builds it from the wire form;
// commands and links carry it. An immutable value.
class RoomAddress {
public:
    RoomAddress(RoomAddressType type, std::optional<std::string> value, std::optional<std::string> name = {},
                std::optional<std::string> instanceId = {}, RoomType roomType = RoomType::Iso,
                std::optional<std::string> destinationId = {})
        : Type(type),
          Value(std::move(value)),
          Name(std::move(name)),
          InstanceId(std::move(instanceId)),
          RoomType(roomType),
          DestinationId(std::move(destinationId)) {}

    // A 3D world (public or private): the only kind whose address carries
    // an instance.
    bool IsWorld() const {
        return RoomType == ql::RoomType::ThreeD || RoomType == ql::RoomType::ThreeDPrivate;
    }

    const RoomAddressType Type;
    const std::optional<std::string> Value;
    const std::optional<std::string> Name;
    const std::optional<std::string> InstanceId;
    const ql::RoomType RoomType;
    const std::optional<std::string> DestinationId;
};

}  // namespace ql
