/*
 * Describes the shop service as one constant that pairs the shop envelope with the messages its
 * union carries. Open supplies the envelope type for incoming bytes, and the type list supplies
 * the messages, both to templates from the shared dispatch header. The list spans several nested
 * namespaces, among them marketplace, closet and user_grab, but they all go through the single
 * shop union and its traits. No state is kept here, and the constant is complete before any code
 * runs.
 */
#include "net/detail/ServiceDispatch.h"
#include "protocol/Shop_generated.h"

namespace ql::detail {

namespace shop = fbs::networking::socket::shop;

namespace {

// The label is the only run-time argument added to the caller's bytes; the envelope type is chosen
// at compile time by the template argument.
OpenedPayload Open(const uint8_t* data, size_t size) {
    return OpenContent<shop::ServerContent>(data, size, "A shop message");
}

}  // namespace

// A message type reaches ServiceOf only by being named here, so one added to the schema needs its
// own entry. A newer version does not replace the older: SpinGachaResponse and SpinGachaResponseV2
// are both listed, as two types with two enum values. shop::world is a namespace inside shop, so
// BuyWorldProductResponse belongs to this union and not to that of the world service.
constinit const ServiceDispatch kShopDispatch = ServiceOf<
    shop::AnyServerContent, shop::AnyServerContentTraits, shop::BuyItemCollectionOfferResponse,
    shop::BuyItemResponse, shop::ClaimKompuGachaRewardsResponse, shop::GetGachaResponse,
    shop::GetItemCollectionResponse, shop::GetShopPageResponse, shop::SellItemsResponse,
    shop::SpinGachaResponse, shop::progression::GetProgressionRoomsResponse,
    shop::progression::GetProgressionRoomInfoResponse, shop::progression::SpinProgressionGachaResponse,
    shop::progression::GetGalleryInfoResponse, shop::progression::GetAvailableDonateItemsResponse,
    shop::progression::GalleryDonateResponse, shop::progression::GetDonateOrderResponse,
    shop::SetSeenItemsResponse, shop::GetShopPageLinksResponse, shop::GetActiveGrabsItemsResponse,
    shop::user_grab::ClaimUserGrabResponse, shop::user_grab::EnableUserGrabResponse,
    shop::user_grab::GetUserGrabResponse, shop::user_grab::GetUserGrabSpinHistoryResponse,
    shop::user_grab::SetUserGrabResponse, shop::user_grab::SpinUserGrabResponse,
    shop::user_grab::UserGrabUpdatedEvent, shop::user_grab::NotifyUserGrabOwnerEvent,
    shop::ItemOverrideUpdateEvent, shop::lucky_wheel::GetLuckyWheelResponse,
    shop::lucky_wheel::SpinLuckyWheelResponse, shop::StarItemResponse, shop::SpinGachaResponseV2,
    shop::daily_videos::GetDailyVideoRewardResponse, shop::daily_videos::ClaimDailyVideoRewardResponse,
    shop::GetRewardStoreResponse, shop::BuyRewardResponse, shop::ClaimKompuGachaRewardsResponseV2,
    shop::marketplace::GetMarketplaceItemsResponse, shop::marketplace::GetListingsResponse,
    shop::marketplace::GetMyListingsResponse, shop::marketplace::BuyListingResponse,
    shop::marketplace::GetListingMetadataResponse, shop::marketplace::CreateListingResponse,
    shop::marketplace::CollectListingsPaymentResponse, shop::marketplace::RemoveListingResponse,
    shop::RedeemCouponCodeResponse, shop::ItemCollectionStockUpdateEvent,
    shop::BuyItemCollectionOfferResponseV2, shop::marketplace::RemoveExpiredListingsResponse,
    shop::marketplace::GetNewlyAvailableItemsResponse, shop::marketplace::GetFeaturedContentResponse,
    shop::marketplace::GetHotItemsResponse, shop::SetWishListItemResponse, shop::GetWishListResponse,
    shop::LoadWishListResponse, shop::GetGachaProbabilitiesResponse, shop::GetGachaSwapRewardsResponse,
    shop::SwapGachaRewardsResponse, shop::GetItemDetailsResponse, shop::SearchItemsResponse,
    shop::GetTokenShopResponse, shop::GetUserSupportDetailsResponse, shop::GetUserGrabTaxResponse,
    shop::GetShopFeaturesResponse, shop::GetUnseenItemsResponse, shop::world::BuyWorldProductResponse,
    shop::world::GetWorldProductResponse, shop::marketplace::RelistAllItemsResponse,
    shop::closet::GetClosetShopCategoriesResponse, shop::closet::GetClosetShopItemsResponse,
    shop::closet::GetCartPricesResponse, shop::closet::BuyClosetCartResponse, shop::GetDropShopResponse,
    shop::GetDropShopItemsResponse, shop::DropShopUpdateEvent, shop::SetSeenDropsResponse,
    shop::GetGiftPageResponse, shop::GetCurrencyShopResponse, shop::GetShopItemTabResponse,
    shop::backdrop::GetAvailableBackdropsResponse>(&Open);

}  // namespace ql::detail
