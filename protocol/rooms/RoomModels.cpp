/*
 * Turns room addresses from wire tables into owned values and back, writes the RoomInfo of a
 * snapshot, and answers small questions about a received RoomInfo. Read copies its strings, so the
 * result outlives the buffer, while Thumbnail returns a view into it. Writing goes from the inside
 * out: strings and the address are finished before the outer table is opened, because a
 * FlatBufferBuilder cannot write a string or table inside an open one.
 */
#include "protocol/rooms/RoomModels.h"

#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"

namespace ql::rooms {

namespace {

// Keeps absent and empty apart: a null string gives nullopt, an empty one an engaged empty string.
std::optional<std::string> Text(const flatbuffers::String* text) {
    return text != nullptr ? std::optional<std::string>(text->str()) : std::nullopt;
}

void Require(bool present, const char* field) {
    if (!present)
        throw FlatBufferCheckException(std::string("A RoomInfo cannot be built without its ") + field + ".");
}

}  // namespace

bool RoomAddressValue::IsWorld() const {
    return Type == fbs::room::RoomType::ThreeD || Type == fbs::room::RoomType::ThreeDPrivate;
}

RoomAddressValue RoomAddressValue::Read(const fbs::room::RoomAddress& address) {
    RoomAddressValue value;
    if (const auto* id = address.id())
        value.Id = id->str();
    value.Type = address.type();
    value.CodeName = Text(address.code_name());
    value.DisplayName = Text(address.display_name());
    // Unlike the two names above, an empty id is folded into none, so addresses that differ only
    // in this way compare equal.
    if (const auto* instance = address.instance_id(); instance != nullptr && instance->size() > 0)
        value.InstanceId = instance->str();
    return value;
}

flatbuffers::Offset<fbs::room::RoomAddress> RoomAddressValue::Write(flatbuffers::FlatBufferBuilder& builder) const {
    flatbuffers::Offset<flatbuffers::String> id, codeName, displayName, instanceId;
    // An engaged but empty code name still wins over Id. An address with Id "r1" and CodeName
    // "lobby" is written with "lobby" alone, so reading it back does not restore Id.
    if (CodeName)
        codeName = builder.CreateString(*CodeName);
    else if (!Id.empty())
        id = builder.CreateString(Id);
    if (DisplayName)
        displayName = builder.CreateString(*DisplayName);
    if (IsWorld() && InstanceId && !InstanceId->empty())
        instanceId = builder.CreateString(*InstanceId);
    return fbs::room::CreateRoomAddress(builder, id, Type, codeName, displayName, instanceId);
}

flatbuffers::Offset<fbs::room::RoomInfo> WriteSnapshotRoomInfo(flatbuffers::FlatBufferBuilder& builder,
                                                              const SnapshotRoomInfo& info) {
    // The optionals are dereferenced below without another test, so these checks must stay ahead
    // of the writes.
    Require(info.Name.has_value(), "Name");
    Require(info.Address.has_value(), "Address");
    Require(info.ContentLanguage.has_value(), "ContentLanguage");
    const auto name = builder.CreateString(*info.Name);
    const auto address = info.Address->Write(builder);
    const auto language = builder.CreateString(*info.ContentLanguage);
    fbs::room::RoomInfoBuilder table(builder);
    table.add_name(name);
    table.add_address(address);
    table.add_access_policy(info.AccessPolicy);
    table.add_category(fbs::room::RoomCategory::Hangout);
    table.add_content_language(language);
    return table.Finish();
}

bool IsBoosted(const fbs::room::RoomInfo& info) {
    return info.num_room_boosts() > 0;
}

bool HasBadge(const fbs::room::RoomInfo& info, fbs::room::directory::DirectoryBadge badge) {
    const auto* badges = info.badges();
    // An absent vector reads as null and must not reach the loop.
    if (badges == nullptr)
        return false;
    for (const auto value : *badges) {
        if (static_cast<fbs::room::directory::DirectoryBadge>(value) == badge)
            return true;
    }
    return false;
}

bool IsEventRoom(const fbs::room::RoomInfo& info) {
    return HasBadge(info, fbs::room::directory::DirectoryBadge::Event);
}

std::string_view Thumbnail(const fbs::room::RoomInfo& info) {
    if (const auto* media = info.media_url())
        return media->string_view();
    if (const auto* image = info.image_url())
        return image->string_view();
    return {};
}

std::optional<std::chrono::steady_clock::time_point> VoiceChatEnd(const fbs::room::RoomInfo& info,
                                                                  std::chrono::steady_clock::time_point receivedAt) {
    if (info.voice_chat_ends_in() == 0)
        return std::nullopt;
    // The field holds a remaining time: 90 received at T gives T plus 90 seconds. A receivedAt
    // taken late moves the end back by the same delay.
    return receivedAt + std::chrono::seconds(info.voice_chat_ends_in());
}

}  // namespace ql::rooms
