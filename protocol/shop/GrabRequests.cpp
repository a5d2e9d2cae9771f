/*
 * Writes the spin and swap requests into the caller's builder, finishing the strings and vectors
 * before the table that refers to them.
 */
#include "protocol/shop/GrabRequests.h"

#include <cstdint>

namespace ql {

flatbuffers::Offset<shop_fbs::SpinGachaRequestV2> GrabRequests::Spin(flatbuffers::FlatBufferBuilder& builder,
                                                                     std::string_view gachaId,
                                                                     shop_fbs::FreeSpinType payment, int count) {
    const auto id = builder.CreateString(gachaId);
    // The count wraps silently, so 257 goes out as 1 and -1 as 255.
    return shop_fbs::CreateSpinGachaRequestV2(builder, id, payment, shop_fbs::GachaSpinType::Default,
                                              static_cast<uint8_t>(count));
}

flatbuffers::Offset<shop_fbs::SwapGachaRewardsRequest> GrabRequests::Swap(
    flatbuffers::FlatBufferBuilder& builder, std::string_view swapTableId, std::string_view gachaId,
    std::span<const flatbuffers::Offset<fbs::item::GameItem>> items) {
    const auto id = builder.CreateString(swapTableId);
    const auto gacha = builder.CreateString(gachaId);
    // Only the offsets are stored, so the items must already be finished in this same builder. An
    // empty span still writes a vector, of length 0.
    const auto given = builder.CreateVector(items.data(), items.size());
    return shop_fbs::CreateSwapGachaRewardsRequest(builder, id, gacha, given);
}

}  // namespace ql
