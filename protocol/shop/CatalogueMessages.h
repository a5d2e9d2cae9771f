#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Shop_generated.h"

namespace ql {

namespace shop_fbs = fbs::networking::socket::shop;

// The catalogue requests whose fields follow rules beyond their tables. Each
// writes its strings, then the request, and returns the request's offset in
// `builder`. The other catalogue requests are written with their generated
// Create functions; their required fields make the builder refuse a request
// without them (FlatBufferCheckException), so it is never sent.
class CatalogueRequests {
public:
    // `page` is the caller's page number; the wire holds its low 8 bits.
    static flatbuffers::Offset<shop_fbs::SearchItemsRequest> SearchItems(flatbuffers::FlatBufferBuilder& builder,
                                                                         std::string_view query, int page);

    // Buys `amount` of the offer at `offerIndex` in section `sectionIndex`
    // of the collection; indices travel as their low 16 bits, the amount as
    // its low 8.
    static flatbuffers::Offset<shop_fbs::BuyItemCollectionOfferRequestV2> BuyOffer(
        flatbuffers::FlatBufferBuilder& builder, std::string_view collectionId, int sectionIndex, int offerIndex,
        int amount);

    // One line of the closet cart. The schema leaves Item and Price
    // unmarked, so that a server cart lacking one still verifies and its
    // reader can refuse that line alone; this writer requires both, failing
    // with FlatBufferCheckException when the table is ended without them.
    // The grab id is written only when non-empty.
    static flatbuffers::Offset<fbs::shop::ClosetShopItem> ClosetShopItem(
        flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::item::GameItem> item,
        flatbuffers::Offset<fbs::item::CurrencyCost> price, bool isNFI, bool isMarketplace,
        std::string_view availableInGrabId);
};

// The live stock of one offer and of its whole collection, as the shop
// republishes it; every field absent on the wire reads as empty or 0.
struct ItemCollectionStockUpdate {
    std::string ItemCollectionId;
    uint16_t SectionIndex = 0;
    uint16_t OfferIndex = 0;
    uint32_t Stock = 0;
    uint32_t TotalCollectionStock = 0;

    bool operator==(const ItemCollectionStockUpdate&) const = default;
};

// Answers that mean nothing without one field: the server's table verifies
// without it (readers never check required fields), so each of these throws
// ProtocolException naming table and field, and the request fails as an
// error response would have failed it. A purchase that may yield nothing
// reads BuyItemResponse::item() directly instead.
class CatalogueAnswers {
public:
    static const fbs::item::GameItem& Item(const shop_fbs::GetItemDetailsResponse& answer);
    static const fbs::item::GameItem& Item(const shop_fbs::BuyItemResponse& answer);

    static ItemCollectionStockUpdate Read(const shop_fbs::ItemCollectionStockUpdateEvent& event);
};

}  // namespace ql
