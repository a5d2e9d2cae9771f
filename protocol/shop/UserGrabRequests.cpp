/*
 * Writes the spin, history and setup requests for user-made grabs into the caller's
 * FlatBufferBuilder and returns the offset of the table, leaving the buffer for the caller to
 * finish. Strings, vectors and inner tables are created before the table that refers to them,
 * because FlatBuffers cannot build one object inside another.
 */
#include "protocol/shop/UserGrabRequests.h"

#include <vector>

namespace ql {

flatbuffers::Offset<user_grab_fbs::SpinUserGrabRequest> UserGrabRequests::Spin(
    flatbuffers::FlatBufferBuilder& builder, std::string_view grabId) {
    const auto id = builder.CreateString(grabId);
    return user_grab_fbs::CreateSpinUserGrabRequest(builder, id, 1);
}

flatbuffers::Offset<user_grab_fbs::GetUserGrabSpinHistoryRequest> UserGrabRequests::SpinHistory(
    flatbuffers::FlatBufferBuilder& builder, std::string_view grabId, std::optional<std::string_view> lastSpinId) {
    const auto id = builder.CreateString(grabId);
    // A null offset leaves the field out of the table, so no last spin differs on the wire from an
    // empty id.
    const auto after = lastSpinId ? builder.CreateString(*lastSpinId) : flatbuffers::Offset<flatbuffers::String>();
    return user_grab_fbs::CreateGetUserGrabSpinHistoryRequest(builder, id, after);
}

flatbuffers::Offset<user_grab_fbs::SetUserGrabRequest> UserGrabRequests::Set(flatbuffers::FlatBufferBuilder& builder,
                                                                             const UserGrabSetup& setup) {
    const auto room = builder.CreateString(setup.RoomId);
    const auto entity = builder.CreateString(setup.EntityId);
    const auto grab = setup.GrabId ? builder.CreateString(*setup.GrabId) : flatbuffers::Offset<flatbuffers::String>();
    // Price is read as an array of length 1, so it must already be written in this same builder.
    const auto cost = builder.CreateVector(&setup.Price, 1);
    std::vector<flatbuffers::Offset<fbs::shop::RarityProbabilityPair>> pairs;
    pairs.reserve(setup.Chances.size());
    for (const RarityChance& chance : setup.Chances)
        pairs.push_back(fbs::shop::CreateRarityProbabilityPair(builder, chance.Rarity, chance.Probability));
    const auto chances = builder.CreateVector(pairs);
    // An empty span still goes out as a vector, of length 0.
    const auto items = builder.CreateVector(setup.Items.data(), setup.Items.size());
    const auto title = builder.CreateString(setup.Title);
    return user_grab_fbs::CreateSetUserGrabRequest(builder, room, entity, grab, cost, chances, items, title);
}

}  // namespace ql
