#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/Shop_generated.h"

namespace ql {

namespace user_grab_fbs = fbs::networking::socket::shop::user_grab;

// The chance of one rarity in a user-made grab, in whole percent.
struct RarityChance {
    fbs::item::ItemRarity Rarity = fbs::item::ItemRarity::None;
    uint32_t Probability = 0;
};

// A grab machine as its owner sets it up. The price and the items are
// written before, with their own writers.
struct UserGrabSetup {
    std::string_view RoomId;
    // The grab's furniture in that room.
    std::string_view EntityId;
    // Absent while the furniture has no grab yet.
    std::optional<std::string_view> GrabId;
    flatbuffers::Offset<fbs::item::CurrencyCost> Price;
    std::span<const RarityChance> Chances;
    std::span<const flatbuffers::Offset<fbs::item::GameItem>> Items;
    std::string_view Title;
};

// The user-made grab requests whose fields follow rules beyond their
// tables. ClaimUserGrabRequest, EnableUserGrabRequest and GetUserGrabRequest
// carry only what the caller passes and are written with their generated
// Create functions.
class UserGrabRequests {
public:
    // One spin: Count is always 1.
    static flatbuffers::Offset<user_grab_fbs::SpinUserGrabRequest> Spin(flatbuffers::FlatBufferBuilder& builder,
                                                                        std::string_view grabId);

    // A page of the spin history after `lastSpinId`, the first page without.
    static flatbuffers::Offset<user_grab_fbs::GetUserGrabSpinHistoryRequest> SpinHistory(
        flatbuffers::FlatBufferBuilder& builder, std::string_view grabId,
        std::optional<std::string_view> lastSpinId);

    // Cost is a vector on the wire, but a grab has one price: it always goes
    // out as exactly one entry. Chances and items keep the owner's order.
    static flatbuffers::Offset<user_grab_fbs::SetUserGrabRequest> Set(flatbuffers::FlatBufferBuilder& builder,
                                                                      const UserGrabSetup& setup);
};

}  // namespace ql
