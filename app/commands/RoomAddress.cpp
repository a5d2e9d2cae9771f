/*
 * Builds room addresses from received tables or loose parts, compares them, formats them as text
 * and writes them back to a FlatBuffer. Each address pairs a value with a type that says what the
 * value names, and may keep the raw room id beside it. The constructors set up that pairing,
 * IsSameRoom and ConvertToIdAddress draw on the raw id, and Serialize picks the table field from
 * the type.
 */
#include "app/commands/RoomAddress.h"

#include <utility>

#include "protocol/Models_generated.h"

namespace ql {

namespace {

RoomAddress::OptionalString Read(const flatbuffers::String* text) {
    if (!text)
        return std::nullopt;
    return text->str();
}

}  // namespace

RoomAddress::RoomAddress(const fbs::room::RoomAddress& table, OptionalString destinationId)
    : _roomType(table.type()),
      _name(Read(table.display_name())),
      _destinationId(std::move(destinationId)),
      _rawRoomId(Read(table.id())) {
    // Only presence is tested, so a code name that is present but empty still wins over the id.
    if (table.code_name()) {
        _value = table.code_name()->str();
        _type = RoomAddressType::CodeName;
    } else {
        _value = _rawRoomId;
        _type = RoomAddressType::RoomId;
    }
    if (table.instance_id() && table.instance_id()->size() > 0)
        _instanceId = table.instance_id()->str();
}

RoomAddress::RoomAddress(RoomAddressType type, OptionalString value, OptionalString name,
                         OptionalString destinationId, fbs::room::RoomType roomType, OptionalString instanceId)
    : _value(std::move(value)),
      _type(type),
      _roomType(roomType),
      _name(std::move(name)),
      _instanceId(std::move(instanceId)),
      _destinationId(std::move(destinationId)) {
    // For a room id the value is itself the raw id. Other types leave the raw id unset here, so a
    // later ConvertToIdAddress leaves them without a value.
    if (type == RoomAddressType::RoomId)
        _rawRoomId = _value;
}

RoomAddress::RoomAddress(const RoomAddress& clone, fbs::room::RoomType roomType)
    : _value(clone._value),
      _type(clone._type),
      _roomType(roomType),
      _name(clone._name),
      _destinationId(clone._destinationId),
      _rawRoomId(clone._rawRoomId) {}

RoomAddress::RoomAddress(OptionalString value, RoomAddressType type, fbs::room::RoomType roomType,
                         OptionalString name, OptionalString instanceId, OptionalString destinationId,
                         OptionalString rawRoomId)
    : _value(std::move(value)),
      _type(type),
      _roomType(roomType),
      _name(std::move(name)),
      _instanceId(std::move(instanceId)),
      _destinationId(std::move(destinationId)),
      _rawRoomId(std::move(rawRoomId)) {}

bool RoomAddress::IsWorld() const {
    // Clearing the lowest bit maps an even number and its successor to the same result, as 4 and 5
    // both become 4. One comparison thus covers both world types, provided ThreeD is even and
    // ThreeDPrivate is the next number.
    return (static_cast<uint8_t>(_roomType) & ~1u) == static_cast<uint8_t>(fbs::room::RoomType::ThreeD);
}

bool operator==(const RoomAddress& a, const RoomAddress& b) {
    return a._value == b._value && a._type == b._type && a._name == b._name &&
           a._destinationId == b._destinationId && a._rawRoomId == b._rawRoomId;
}

bool RoomAddress::IsSameRoom(const RoomAddress* other) const {
    if (!other || other->_roomType != _roomType)
        return false;
    // A code name with raw id "42" therefore matches a room id address whose value is "42".
    const auto& mine = IsCodeName() ? _rawRoomId : _value;
    const auto& theirs = other->IsCodeName() ? other->_rawRoomId : other->_value;
    return mine == theirs;
}

const char* RoomAddress::TypeName(RoomAddressType type) {
    switch (type) {
        case RoomAddressType::UserId:
            return "UserId";
        case RoomAddressType::RoomId:
            return "RoomId";
        case RoomAddressType::CodeName:
            return "CodeName";
    }
    return "";
}

std::string RoomAddress::ToString() const {
    std::string text = _name.value_or(std::string());
    text += " (";
    const char* typeName = TypeName(_type);
    // TypeName gives an empty string for a number outside the enum, and the number is printed
    // instead: type 7 reads "(7:value)".
    text += *typeName ? std::string(typeName) : std::to_string(static_cast<int32_t>(_type));
    text += ':';
    text += _value.value_or(std::string());
    text += ')';
    return text;
}

std::string RoomAddress::ConcatenatedIds() const {
    std::string ids = _value.value_or(std::string());
    // Value "42" with instance "7" gives "42:7"; without an instance it gives "42".
    if (_instanceId && !_instanceId->empty()) {
        ids += ':';
        ids += *_instanceId;
    }
    return ids;
}

RoomAddress& RoomAddress::ConvertToIdAddress() {
    _type = RoomAddressType::RoomId;
    _value = _rawRoomId;
    return *this;
}

flatbuffers::Offset<fbs::room::RoomAddress> RoomAddress::Serialize(flatbuffers::FlatBufferBuilder& builder) const {
    // An offset left at its default of zero makes the field absent from the table. The strings are
    // created before CreateRoomAddress because FlatBuffers does not allow a string to be built
    // while a table is open.
    flatbuffers::Offset<flatbuffers::String> id;
    flatbuffers::Offset<flatbuffers::String> codeName;
    flatbuffers::Offset<flatbuffers::String> displayName;
    flatbuffers::Offset<flatbuffers::String> instanceId;
    if (_type == RoomAddressType::RoomId && _value)
        id = builder.CreateString(*_value);
    if (_type == RoomAddressType::CodeName && _value)
        codeName = builder.CreateString(*_value);
    if (_name)
        displayName = builder.CreateString(*_name);
    if (IsWorld() && _instanceId)
        instanceId = builder.CreateString(*_instanceId);
    return fbs::room::CreateRoomAddress(builder, id, _roomType, codeName, displayName, instanceId);
}

}  // namespace ql
