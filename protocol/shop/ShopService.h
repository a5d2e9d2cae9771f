#pragma once

#include <flatbuffers/flatbuffers.h>

#include "protocol/ClientContentExtensions.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Shop_generated.h"

namespace ql {

namespace shop_fbs = fbs::networking::socket::shop;

// The server member that answers a shop request the client sends: the
// member of the same stem ending in "Response". The two unions number apart
// from tag 29 on (StarItemRequest 31 is answered by StarItemResponse 34), so
// a request waits for this type under its own envelope id
// (Session::SendAsync<Request, ShopAnswer<Request>>).
//
// Only the kinds the client sends have an answer here: the first versions of
// the offer purchase and the spin, both kompu claims, the progression
// rooms, page links, drops, reward store, expired-listing removal and unseen
// items are never sent, and WrapShopRequest refuses them at compile time.
template <class Request>
struct ShopAnswerOf;

template <class Request>
using ShopAnswer = typename ShopAnswerOf<Request>::type;

template <class Request>
concept SentShopRequest = requires { typename ShopAnswerOf<Request>::type; };

#define QL_SHOP_ANSWER(Request, Response)       \
    template <>                                 \
    struct ShopAnswerOf<shop_fbs::Request> {    \
        using type = shop_fbs::Response;        \
    };
QL_SHOP_ANSWER(BuyItemRequest, BuyItemResponse)
QL_SHOP_ANSWER(GetGachaRequest, GetGachaResponse)
QL_SHOP_ANSWER(GetItemCollectionRequest, GetItemCollectionResponse)
QL_SHOP_ANSWER(GetShopPageRequest, GetShopPageResponse)
QL_SHOP_ANSWER(SellItemsRequest, SellItemsResponse)
QL_SHOP_ANSWER(SetSeenItemsRequest, SetSeenItemsResponse)
QL_SHOP_ANSWER(GetActiveGrabsItemsRequest, GetActiveGrabsItemsResponse)
QL_SHOP_ANSWER(user_grab::ClaimUserGrabRequest, user_grab::ClaimUserGrabResponse)
QL_SHOP_ANSWER(user_grab::EnableUserGrabRequest, user_grab::EnableUserGrabResponse)
QL_SHOP_ANSWER(user_grab::GetUserGrabRequest, user_grab::GetUserGrabResponse)
QL_SHOP_ANSWER(user_grab::GetUserGrabSpinHistoryRequest, user_grab::GetUserGrabSpinHistoryResponse)
QL_SHOP_ANSWER(user_grab::SetUserGrabRequest, user_grab::SetUserGrabResponse)
QL_SHOP_ANSWER(user_grab::SpinUserGrabRequest, user_grab::SpinUserGrabResponse)
QL_SHOP_ANSWER(lucky_wheel::GetLuckyWheelRequest, lucky_wheel::GetLuckyWheelResponse)
QL_SHOP_ANSWER(lucky_wheel::SpinLuckyWheelRequest, lucky_wheel::SpinLuckyWheelResponse)
QL_SHOP_ANSWER(StarItemRequest, StarItemResponse)
QL_SHOP_ANSWER(SpinGachaRequestV2, SpinGachaResponseV2)
QL_SHOP_ANSWER(daily_videos::GetDailyVideoRewardRequest, daily_videos::GetDailyVideoRewardResponse)
QL_SHOP_ANSWER(daily_videos::ClaimDailyVideoRewardRequest, daily_videos::ClaimDailyVideoRewardResponse)
QL_SHOP_ANSWER(marketplace::GetMarketplaceItemsRequest, marketplace::GetMarketplaceItemsResponse)
QL_SHOP_ANSWER(marketplace::GetListingsRequest, marketplace::GetListingsResponse)
QL_SHOP_ANSWER(marketplace::GetMyListingsRequest, marketplace::GetMyListingsResponse)
QL_SHOP_ANSWER(marketplace::BuyListingRequest, marketplace::BuyListingResponse)
QL_SHOP_ANSWER(marketplace::GetListingMetadataRequest, marketplace::GetListingMetadataResponse)
QL_SHOP_ANSWER(marketplace::CreateListingRequest, marketplace::CreateListingResponse)
QL_SHOP_ANSWER(marketplace::CollectListingsPaymentRequest, marketplace::CollectListingsPaymentResponse)
QL_SHOP_ANSWER(marketplace::RemoveListingRequest, marketplace::RemoveListingResponse)
QL_SHOP_ANSWER(RedeemCouponCodeRequest, RedeemCouponCodeResponse)
QL_SHOP_ANSWER(BuyItemCollectionOfferRequestV2, BuyItemCollectionOfferResponseV2)
QL_SHOP_ANSWER(marketplace::GetNewlyAvailableItemsRequest, marketplace::GetNewlyAvailableItemsResponse)
QL_SHOP_ANSWER(marketplace::GetFeaturedContentRequest, marketplace::GetFeaturedContentResponse)
QL_SHOP_ANSWER(marketplace::GetHotItemsRequest, marketplace::GetHotItemsResponse)
QL_SHOP_ANSWER(SetWishListItemRequest, SetWishListItemResponse)
QL_SHOP_ANSWER(GetWishListRequest, GetWishListResponse)
QL_SHOP_ANSWER(LoadWishListRequest, LoadWishListResponse)
QL_SHOP_ANSWER(GetGachaProbabilitiesRequest, GetGachaProbabilitiesResponse)
QL_SHOP_ANSWER(GetGachaSwapRewardsRequest, GetGachaSwapRewardsResponse)
QL_SHOP_ANSWER(SwapGachaRewardsRequest, SwapGachaRewardsResponse)
QL_SHOP_ANSWER(GetItemDetailsRequest, GetItemDetailsResponse)
QL_SHOP_ANSWER(SearchItemsRequest, SearchItemsResponse)
QL_SHOP_ANSWER(GetTokenShopRequest, GetTokenShopResponse)
QL_SHOP_ANSWER(GetUserSupportDetailsRequest, GetUserSupportDetailsResponse)
QL_SHOP_ANSWER(GetUserGrabTaxRequest, GetUserGrabTaxResponse)
QL_SHOP_ANSWER(GetShopFeaturesRequest, GetShopFeaturesResponse)
QL_SHOP_ANSWER(world::GetWorldProductRequest, world::GetWorldProductResponse)
QL_SHOP_ANSWER(world::BuyWorldProductRequest, world::BuyWorldProductResponse)
QL_SHOP_ANSWER(marketplace::RelistAllItemsRequest, marketplace::RelistAllItemsResponse)
QL_SHOP_ANSWER(closet::GetClosetShopCategoriesRequest, closet::GetClosetShopCategoriesResponse)
QL_SHOP_ANSWER(closet::GetClosetShopItemsRequest, closet::GetClosetShopItemsResponse)
QL_SHOP_ANSWER(closet::GetCartPricesRequest, closet::GetCartPricesResponse)
QL_SHOP_ANSWER(closet::BuyClosetCartRequest, closet::BuyClosetCartResponse)
QL_SHOP_ANSWER(GetGiftPageRequest, GetGiftPageResponse)
QL_SHOP_ANSWER(GetCurrencyShopRequest, GetCurrencyShopResponse)
QL_SHOP_ANSWER(GetShopItemTabRequest, GetShopItemTabResponse)
QL_SHOP_ANSWER(backdrop::GetAvailableBackdropsRequest, backdrop::GetAvailableBackdropsResponse)
#undef QL_SHOP_ANSWER

// Finishes `builder` with the shop service's ClientContent around `request`,
// tagged with the request's member of the client union, and wraps the bytes
// in a Shop envelope. A table that is no member, or a kind the client never
// sends, does not compile.
template <class Request>
ClientRequest WrapShopRequest(PooledBuilder builder, flatbuffers::Offset<Request> request) {
    constexpr auto tag = shop_fbs::AnyClientContentTraits<Request>::enum_value;
    static_assert(tag != shop_fbs::AnyClientContent::NONE, "not a message of the shop service");
    static_assert(SentShopRequest<Request>, "the client never sends this kind");
    return ClientContentExtensions::ToClientRequest(builder, tag, request.o);
}

}  // namespace ql
