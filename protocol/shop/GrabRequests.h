#pragma once

#include <flatbuffers/flatbuffers.h>

#include <span>
#include <string_view>

#include "protocol/Shop_generated.h"

namespace ql {

namespace shop_fbs = fbs::networking::socket::shop;

// The grab requests whose fields follow rules beyond their tables; each
// writes its strings and vectors, then the request, and returns the
// request's offset in `builder`. GetGachaRequest, GetGachaProbabilitiesRequest,
// GetGachaSwapRewardsRequest, GetActiveGrabsItemsRequest and
// GetUserGrabTaxRequest have no such rules and are written with their
// generated Create functions. A grab is spun with the second version only;
// the first version and both kompu claims are never written.
class GrabRequests {
public:
    // `count` is the caller's number of spins, cut to the 8 bits the field
    // holds (256 spins go out as 0). The grab is always spun as the default
    // kind, whatever the avatar's gender.
    static flatbuffers::Offset<shop_fbs::SpinGachaRequestV2> Spin(flatbuffers::FlatBufferBuilder& builder,
                                                                  std::string_view gachaId,
                                                                  shop_fbs::FreeSpinType payment, int count);

    // Gives up `items` (written before, one per item, in the caller's order)
    // for a draw from the swap table `swapTableId` of grab `gachaId`.
    static flatbuffers::Offset<shop_fbs::SwapGachaRewardsRequest> Swap(
        flatbuffers::FlatBufferBuilder& builder, std::string_view swapTableId, std::string_view gachaId,
        std::span<const flatbuffers::Offset<fbs::item::GameItem>> items);
};

}  // namespace ql
