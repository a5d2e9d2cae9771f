/*
 * Writes three shop requests into a caller's FlatBuffers builder and turns shop answers into
 * references or a plain struct. On the way out, child strings are finished before the table that
 * points at them, because FlatBuffers can't nest one object inside another under construction, and
 * wider integers are cut to the wire's width without a range check. On the way in, the item
 * readers go through RequirePresent and return views into the answer's buffer, while the stock
 * event is copied out. Nothing is kept between calls.
 */
#include "protocol/shop/CatalogueMessages.h"

#include "protocol/RequirePresent.h"

namespace ql {

flatbuffers::Offset<shop_fbs::SearchItemsRequest> CatalogueRequests::SearchItems(
    flatbuffers::FlatBufferBuilder& builder, std::string_view query, int page) {
    const auto text = builder.CreateString(query.data(), query.size());
    // The cast wraps silently: page 257 goes out as 1 and page -1 as 255, so the caller must keep
    // the page within 0 to 255.
    return shop_fbs::CreateSearchItemsRequest(builder, text, static_cast<uint8_t>(page));
}

flatbuffers::Offset<shop_fbs::BuyItemCollectionOfferRequestV2> CatalogueRequests::BuyOffer(
    flatbuffers::FlatBufferBuilder& builder, std::string_view collectionId, int sectionIndex, int offerIndex,
    int amount) {
    const auto id = builder.CreateString(collectionId.data(), collectionId.size());
    // Both indices wrap at 65536 and the amount at 256, so an amount of 256 goes out as 0.
    return shop_fbs::CreateBuyItemCollectionOfferRequestV2(builder, id, static_cast<uint16_t>(sectionIndex),
                                                           static_cast<uint16_t>(offerIndex),
                                                           static_cast<uint8_t>(amount));
}

flatbuffers::Offset<fbs::shop::ClosetShopItem> CatalogueRequests::ClosetShopItem(
    flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::item::GameItem> item,
    flatbuffers::Offset<fbs::item::CurrencyCost> price, bool isNFI, bool isMarketplace,
    std::string_view availableInGrabId) {
    // A zero offset makes the add call below skip the field, so a reader sees no grab id rather
    // than an empty one.
    const flatbuffers::Offset<flatbuffers::String> grab =
        availableInGrabId.empty() ? 0 : builder.CreateString(availableInGrabId.data(), availableInGrabId.size());
    fbs::shop::ClosetShopItemBuilder line(builder);
    line.add_available_in_grab_id(grab);
    line.add_price(price);
    line.add_item(item);
    line.add_is_marketplace(isMarketplace);
    line.add_is_nfi(isNFI);
    const auto offset = line.Finish();
    // Required looks the field up in the finished table, so both checks must follow Finish; a zero
    // item or price offset was skipped by its add call and is caught here.
    builder.Required(offset, fbs::shop::ClosetShopItem::VT_ITEM);
    builder.Required(offset, fbs::shop::ClosetShopItem::VT_PRICE);
    return offset;
}

const fbs::item::GameItem& CatalogueAnswers::Item(const shop_fbs::GetItemDetailsResponse& answer) {
    return RequirePresent(answer.item(), "GetItemDetailsResponse", "Item");
}

const fbs::item::GameItem& CatalogueAnswers::Item(const shop_fbs::BuyItemResponse& answer) {
    return RequirePresent(answer.item(), "BuyItemResponse", "Item");
}

ItemCollectionStockUpdate CatalogueAnswers::Read(const shop_fbs::ItemCollectionStockUpdateEvent& event) {
    ItemCollectionStockUpdate update;
    // The text is copied, so the update stays valid after the event's buffer is gone.
    if (const auto* id = event.item_collection_id())
        update.ItemCollectionId = id->str();
    update.SectionIndex = event.section_idx();
    update.OfferIndex = event.offer_idx();
    update.Stock = event.stock();
    update.TotalCollectionStock = event.total_collection_stock();
    return update;
}

}  // namespace ql
