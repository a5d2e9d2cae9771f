#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fbs::room {
struct RoomAddress;
enum class RoomType : uint8_t;
}  // namespace fbs::room

namespace ql {

class WorldInfo;

// What the value of an address names.
enum class RoomAddressType : int32_t {
    UserId = 0,  // the room of the user with this id
    RoomId = 1,
    CodeName = 2,  // a room's public code name
};

// Where a user is or wants to go: a 2D room by id or code name, the room of
// a user, or a 3D world with an optional instance. Strings that may be
// missing are optionals, so a missing one is told apart from an empty one.
// A plain value; only RemoveInstanceID and ConvertToIdAddress change it.
class RoomAddress {
public:
    using OptionalString = std::optional<std::string>;

    // From the room messages: a code name wins over the id, whose text is
    // then kept as RawRoomId; an empty instance id reads as none. A table
    // never gives a UserId address.
    explicit RoomAddress(const fbs::room::RoomAddress& table, OptionalString destinationId = std::nullopt);
    RoomAddress(RoomAddressType type, OptionalString value, OptionalString name = std::nullopt,
                OptionalString destinationId = std::nullopt, fbs::room::RoomType roomType = {},
                OptionalString instanceId = std::nullopt);
    // The same place in another room type: another instance, so none kept.
    RoomAddress(const RoomAddress& clone, fbs::room::RoomType roomType);
    RoomAddress(OptionalString value, RoomAddressType type, fbs::room::RoomType roomType, OptionalString name,
                OptionalString instanceId, OptionalString destinationId, OptionalString rawRoomId);
    // An instance of a world by its id: the world's name and room type, and
    // the room id as the destination. Defined with the world models, which
    // sit above this library; only their users call it.
    RoomAddress(const WorldInfo& world, OptionalString roomId, OptionalString instanceId);
    RoomAddress(const RoomAddress&) = default;
    RoomAddress& operator=(const RoomAddress&) = default;

    const OptionalString& Value() const { return _value; }
    RoomAddressType Type() const { return _type; }
    fbs::room::RoomType RoomType() const { return _roomType; }
    const OptionalString& Name() const { return _name; }
    const OptionalString& InstanceId() const { return _instanceId; }
    const OptionalString& DestinationId() const { return _destinationId; }
    const OptionalString& RawRoomId() const { return _rawRoomId; }

    bool IsCodeName() const { return _type == RoomAddressType::CodeName; }
    bool IsUserId() const { return _type == RoomAddressType::UserId; }
    bool IsRoomId() const { return _type == RoomAddressType::RoomId; }
    // ThreeD or ThreeDPrivate.
    bool IsWorld() const;

    // Value, type, name, destination and raw id; room type and instance are
    // left out, so two instances of one place compare equal.
    friend bool operator==(const RoomAddress& a, const RoomAddress& b);

    // The same room type and the same room: a code name is matched by the
    // raw id beside it, so the server's code-name address of a room is the
    // same room as an id address of it.
    bool IsSameRoom(const RoomAddress* other) const;

    // "{name} ({type}:{value})", as the join log writes it.
    std::string ToString() const;
    // The value, and ":" with the instance when there is a non-empty one.
    std::string ConcatenatedIds() const;

    void RemoveInstanceID() { _instanceId.reset(); }
    // Becomes a RoomId address of the raw id (none when there is none).
    RoomAddress& ConvertToIdAddress();

    // A UserId address writes neither id nor code name; a 2D room never
    // writes its instance.
    flatbuffers::Offset<fbs::room::RoomAddress> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

    static const char* TypeName(RoomAddressType type);

private:
    OptionalString _value;
    RoomAddressType _type = RoomAddressType::UserId;
    fbs::room::RoomType _roomType{};
    OptionalString _name;
    OptionalString _instanceId;
    OptionalString _destinationId;
    OptionalString _rawRoomId;
};

}  // namespace ql
