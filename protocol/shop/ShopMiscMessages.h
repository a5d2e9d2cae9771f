#pragma once

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Shop_generated.h"

namespace ql {

namespace shop_fbs = fbs::networking::socket::shop;

// One page of a user's wishlist as the wishlist screen asks for it. The
// four category switches go out as empty tables, present when set.
struct WishListQuery {
    std::optional<std::string> UserId;
    std::optional<std::string> Name;
    // Always written, also when empty.
    std::vector<fbs::item::ItemRarity> Rarities;
    // Zero-based; the wire holds its low 8 bits.
    int Page = 0;
    bool Clothes = false;
    bool Furniture = false;
    bool Emotes = false;
    bool Pets = false;
    // Written beforehand with the cost writer; null for no bound.
    flatbuffers::Offset<fbs::item::CurrencyCost> MinPrice{};
    flatbuffers::Offset<fbs::item::CurrencyCost> MaxPrice{};
    shop_fbs::SortOption SortBy = shop_fbs::SortOption::NewestFirst;
};

// One page of the closet shop's search; the strings the caller has none of
// stay off the wire.
struct ClosetSearch {
    std::optional<std::string> CategoryId;
    std::optional<std::string> SubcategoryId;
    std::optional<std::string> Query;
    // The LastPage of the page before; none for the first.
    std::optional<std::string> LastPage;
    std::vector<fbs::item::ItemRarity> Rarities;
    // Only the colours that have a wire tag.
    std::vector<fbs::item::ColorTag> ColorTags;
    shop_fbs::closet::ClosetCurrencyFilter Currency = shop_fbs::closet::ClosetCurrencyFilter::All;
    fbs::user::Gender Gender = fbs::user::Gender::Unknown;
    flatbuffers::Offset<fbs::item::CurrencyCost> MinPrice{};
    flatbuffers::Offset<fbs::item::CurrencyCost> MaxPrice{};
    shop_fbs::closet::SortOption SortBy = shop_fbs::closet::SortOption::NewestFirst;
};

// The wishlist, seen-item, star, coupon, closet and world-product requests
// whose fields follow rules beyond their tables. Each writes its strings,
// vectors and nested tables, then the request, and returns its offset in
// `builder`; a request without a required field fails there with
// FlatBufferCheckException and is never sent.
class ShopMiscRequests {
public:
    static flatbuffers::Offset<shop_fbs::GetWishListRequest> GetWishList(flatbuffers::FlatBufferBuilder& builder,
                                                                         const WishListQuery& query);
    // `item` is written with the game item writer.
    static flatbuffers::Offset<shop_fbs::SetWishListItemRequest> SetWishListItem(
        flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::item::GameItem> item, bool add);
    static flatbuffers::Offset<shop_fbs::SetSeenItemsRequest> SetSeenItems(
        flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> descriptorIds);
    // Starring leaves Star out (its default is true); unstarring writes false.
    static flatbuffers::Offset<shop_fbs::StarItemRequest> StarItem(flatbuffers::FlatBufferBuilder& builder,
                                                                   std::string_view descriptorId, bool starred,
                                                                   bool accountBound);
    static flatbuffers::Offset<shop_fbs::RedeemCouponCodeRequest> RedeemCouponCode(
        flatbuffers::FlatBufferBuilder& builder, std::string_view code);

    static flatbuffers::Offset<shop_fbs::closet::GetClosetShopItemsRequest> GetClosetShopItems(
        flatbuffers::FlatBufferBuilder& builder, const ClosetSearch& search);
    // Always carries its vector, empty or not.
    static flatbuffers::Offset<shop_fbs::closet::GetCartPricesRequest> GetCartPrices(
        flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::item::GameItem>> items);
    // The available lines only, each written with the closet cart line
    // writer (which requires its item and price); an empty cart still goes
    // out with its vector.
    static flatbuffers::Offset<shop_fbs::closet::BuyClosetCartRequest> BuyClosetCart(
        flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::shop::ClosetShopItem>> cart);

    static flatbuffers::Offset<shop_fbs::world::GetWorldProductRequest> GetWorldProduct(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view productId);
    // The gold the user agreed to pay; the currency is not sent.
    static flatbuffers::Offset<shop_fbs::world::BuyWorldProductRequest> BuyWorldProduct(
        flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view productId,
        int32_t goldPrice);
};

class ShopMiscAnswers {
public:
    // In order; empty when the field is absent.
    static std::vector<std::string> UnseenItemIds(const shop_fbs::SetSeenItemsResponse& answer);
    // The details, which the support model cannot do without, and with a
    // signed-in user the profile's status it updates that user from:
    // ProtocolException naming the missing field otherwise.
    static const fbs::shop::UserSupportDetails& SupportDetails(const shop_fbs::GetUserSupportDetailsResponse& answer,
                                                               bool hasLocalUser);
    // The cart the purchase ends with: Success's when present, else Error's
    // updated cart, else null.
    static const flatbuffers::Vector<flatbuffers::Offset<fbs::shop::ClosetShopItem>>* ClosetCart(
        const shop_fbs::closet::BuyClosetCartResponse& answer);
    // A reward sent without its type is claimed without an ad.
    static bool IsFree(const fbs::shop::DailyVideoReward& reward) {
        return reward.reward_type() == fbs::shop::DailyVideoRewardType::FreeReward;
    }
};

// A coupon code redeems value, so no log line holds it: the form a log line
// shows has every character masked.
std::string MaskedCouponCode(std::string_view code);

// The redeem command's line when the answer has no success part, with the
// code masked: "Failed to redeem the coupon code ******: Expired".
std::string RedeemFailureLogLine(std::string_view code, shop_fbs::RedeemCouponCodeResponseCode response);

}  // namespace ql
