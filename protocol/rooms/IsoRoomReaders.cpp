/*
 * Turns received iso-room messages and a stored room asset into small structs the room can use.
 * Texts and tables are not copied: the results hold views and pointers into the message's buffer,
 * which must outlive them. Missing data is handled by weight: absent text reads as empty, a walk
 * without a spot is dropped with a warning, and a missing room throws.
 */
#include "protocol/rooms/IsoRoomReaders.h"

#include <string>

#include "core/Log.h"
#include "protocol/ProtocolException.h"
#include "protocol/RequirePresent.h"

namespace ql::rooms {

namespace {

std::string_view View(const flatbuffers::String* text) {
    return text ? text->string_view() : std::string_view();
}

}  // namespace

FurnitureUse IsoRoomReaders::Read(const iso_fbs::FurnitureUseEventV2& event) {
    FurnitureUse use;
    use.UserId = View(event.user_id());
    use.FurnitureId = View(event.furniture_id());
    use.Instant = event.instant();
    const auto tag = event.content_type();
    // Stored before the switch, so a member without a case below still reports its number while
    // all three pointers stay null.
    use.EffectTag = static_cast<uint8_t>(tag);
    switch (tag) {
    case iso_fbs::AnyFurnitureUseContent::FurnitureUseTeleport:
        use.Teleport = event.content_as_FurnitureUseTeleport();
        break;
    case iso_fbs::AnyFurnitureUseContent::FurnitureUseChangeAppearance:
        use.ChangeAppearance = event.content_as_FurnitureUseChangeAppearance();
        break;
    case iso_fbs::AnyFurnitureUseContent::FurnitureUseRollDice:
        use.RollDice = event.content_as_FurnitureUseRollDice();
        break;
    default:
        break;
    }
    return use;
}

std::optional<int> IsoRoomReaders::DiceFace(const iso_fbs::FurnitureUseRollDice& roll) {
    const int face = roll.roll();
    // Both ends are included: 1 and 6 are returned as they are, 0 and 7 give nullopt.
    if (face < 1 || face > 6)
        return std::nullopt;
    return face;
}

bool IsoRoomReaders::AnchorGranted(const iso_fbs::AnchorHitResponse& answer, std::string_view entityId,
                                   uint8_t anchorIx) {
    // The null test must come first, as the id is read right after it. An answer for the right
    // entity but index 1 when 0 was asked grants nothing.
    return answer.entity_id() != nullptr && answer.entity_id()->string_view() == entityId &&
           answer.anchor_ix() == anchorIx;
}

std::optional<FloorWalk> IsoRoomReaders::Read(const iso_fbs::FloorHitEvent& event) {
    if (event.location() == nullptr) {
        Log::Warning("Dropped a floor walk: FloorHitEvent has no Location.");
        return std::nullopt;
    }
    return FloorWalk{View(event.user_id()), event.location(), event.face_direction()};
}

const fbs::room::iso::Room& IsoRoomReaders::JoinedRoom(const iso_fbs::ConnectRoomResponse& answer) {
    return RequirePresent(answer.room(), "ConnectRoomResponse", "Room");
}

StoredRoom IsoRoomReaders::ReadStoredRoom(const VerifiedBuffer<iso_fbs::ServerContent>& asset) {
    // The getter gives null when the tag names another member, so the error can report the tag
    // that was found.
    const auto* answer = asset.Root()->content_as_ConnectRoomResponse();
    if (answer == nullptr) {
        throw ProtocolException("The room asset holds member " +
                                std::to_string(static_cast<int>(asset.Root()->content_type())) +
                                " instead of ConnectRoomResponse.");
    }
    // Shares the check of a live join, so an asset whose answer has no room throws the same
    // ProtocolException.
    const auto& room = JoinedRoom(*answer);
    return StoredRoom{View(room.layout_name()), room.furniture()};
}

}  // namespace ql::rooms
