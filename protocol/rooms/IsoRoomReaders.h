#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/Room_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql::rooms {

namespace iso_fbs = fbs::networking::socket::room::iso;

// A furniture use as the room plays it. The effect is read by its tag
// first, and only the getter of that member is called: for member 4 (the
// claimed contents, whose table the client has none of) and any higher tag
// only the tag is kept, and the use plays nothing beyond the walk to the
// piece.
struct FurnitureUse {
    std::string_view UserId;
    std::string_view FurnitureId;
    bool Instant = false;
    uint8_t EffectTag = 0;
    const iso_fbs::FurnitureUseTeleport* Teleport = nullptr;
    const iso_fbs::FurnitureUseChangeAppearance* ChangeAppearance = nullptr;
    const iso_fbs::FurnitureUseRollDice* RollDice = nullptr;
};

// A walk to a spot on the floor.
struct FloorWalk {
    std::string_view UserId;
    const fbs::geometry::Vec3* Location = nullptr;
    fbs::geometry::IsoDirection Facing{};
};

// What the world client takes from a stored room asset: the layout and the
// furniture of the room it holds. Views into the asset's bytes, which must
// outlive them.
struct StoredRoom {
    std::string_view LayoutName;
    const flatbuffers::Vector<flatbuffers::Offset<fbs::furniture::FurnitureEntity>>* Furniture = nullptr;
};

class IsoRoomReaders {
public:
    static FurnitureUse Read(const iso_fbs::FurnitureUseEventV2& event);

    // The face a rolled dice stops on, 1 to 6; nullopt for any other roll,
    // which shows the dice's default face.
    static std::optional<int> DiceFace(const iso_fbs::FurnitureUseRollDice& roll);

    // Whether the server granted the anchor asked for: only an answer that
    // names the same entity and the same index does.
    static bool AnchorGranted(const iso_fbs::AnchorHitResponse& answer, std::string_view entityId, uint8_t anchorIx);

    // A walk without its spot has no meaning: it is dropped with a warning
    // in the log (nullopt).
    static std::optional<FloorWalk> Read(const iso_fbs::FloorHitEvent& event);

    // The joined room; a join answer without it fails the join
    // (ProtocolException naming the field).
    static const fbs::room::iso::Room& JoinedRoom(const iso_fbs::ConnectRoomResponse& answer);

    // The asset's bytes verified as an iso-room ServerContent whose member
    // is the join answer (tag 1); throws ProtocolException for bytes that
    // are no such buffer or hold another member or no room. An absent
    // layout reads empty, absent furniture as null (no pieces).
    static StoredRoom ReadStoredRoom(const VerifiedBuffer<iso_fbs::ServerContent>& asset);
};

}  // namespace ql::rooms
