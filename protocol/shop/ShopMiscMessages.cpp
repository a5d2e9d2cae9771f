/*
 * Builds shop requests in a caller's FlatBufferBuilder, reads the parts of shop answers that need
 * a rule, and formats the log line for a failed coupon. FlatBuffers cannot start a string, vector
 * or table while another table is open, so each request method finishes the children first and
 * calls the generated Create function last. Offsets passed in by the caller must come from that
 * same builder. The answer readers return pointers or references into the received buffer, except
 * for the id list, which is copied.
 */
#include "protocol/shop/ShopMiscMessages.h"

#include "protocol/RequirePresent.h"

namespace ql {

namespace {

namespace closet = shop_fbs::closet;
namespace world = shop_fbs::world;

// A null offset makes the generated Create function skip the field, so no value stays off the
// wire. A present but empty string is still written, and the reader can tell the two apart.
flatbuffers::Offset<flatbuffers::String> OptionalString(flatbuffers::FlatBufferBuilder& builder,
                                                        const std::optional<std::string>& text) {
    return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

// Byte enums travel one byte per entry.
template <class Enum>
flatbuffers::Offset<flatbuffers::Vector<Enum>> ByteEnums(flatbuffers::FlatBufferBuilder& builder,
                                                         const std::vector<Enum>& values) {
    // Guards the wire layout: a wider enum would give entries of more than one byte.
    static_assert(sizeof(Enum) == 1);
    // An empty input still yields a real offset, so the field is present with length 0 rather than
    // absent.
    return builder.CreateVector(values);
}

// An empty table: a category switch that is on.
template <class Filter>
flatbuffers::Offset<Filter> Switch(flatbuffers::FlatBufferBuilder& builder, bool on) {
    // The table has no fields, so its presence alone carries the meaning. It is built directly in
    // the builder and therefore has to be finished before the request table is started.
    return on ? flatbuffers::Offset<Filter>(builder.EndTable(builder.StartTable())) : flatbuffers::Offset<Filter>();
}

}  // namespace

flatbuffers::Offset<shop_fbs::GetWishListRequest> ShopMiscRequests::GetWishList(
    flatbuffers::FlatBufferBuilder& builder, const WishListQuery& query) {
    const auto userId = OptionalString(builder, query.UserId);
    const auto name = OptionalString(builder, query.Name);
    const auto rarity = ByteEnums(builder, query.Rarities);
    const auto clothes = Switch<shop_fbs::ClothesFilter>(builder, query.Clothes);
    const auto furniture = Switch<shop_fbs::FurnitureFilter>(builder, query.Furniture);
    const auto emotes = Switch<shop_fbs::EmotesFilter>(builder, query.Emotes);
    const auto pets = Switch<shop_fbs::PetsFilter>(builder, query.Pets);
    // The mask wraps rather than clamps: page 255 goes out as 255, page 256 as 0 and page 257 as
    // 1.
    return shop_fbs::CreateGetWishListRequest(builder, userId, name, rarity, static_cast<uint8_t>(query.Page & 0xFF),
                                              clothes, furniture, emotes, pets, query.MinPrice, query.MaxPrice,
                                              query.SortBy);
}

flatbuffers::Offset<shop_fbs::SetWishListItemRequest> ShopMiscRequests::SetWishListItem(
    flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<fbs::item::GameItem> item, bool add) {
    // The wire flag is the reverse of `add`: adding passes false and removing passes true.
    return shop_fbs::CreateSetWishListItemRequest(builder, item, !add);
}

flatbuffers::Offset<shop_fbs::SetSeenItemsRequest> ShopMiscRequests::SetSeenItems(
    flatbuffers::FlatBufferBuilder& builder, std::span<const std::string> descriptorIds) {
    // Each string has to be complete before the vector that refers to it begins, so the offsets
    // are gathered here first. The ids keep the caller's order, duplicates included.
    std::vector<flatbuffers::Offset<flatbuffers::String>> ids;
    ids.reserve(descriptorIds.size());
    for (const auto& id : descriptorIds)
        ids.push_back(builder.CreateString(id));
    // The inner call is an argument, so the vector is finished before the Create function opens
    // the request table.
    return shop_fbs::CreateSetSeenItemsRequest(builder, builder.CreateVector(ids));
}

flatbuffers::Offset<shop_fbs::StarItemRequest> ShopMiscRequests::StarItem(flatbuffers::FlatBufferBuilder& builder,
                                                                          std::string_view descriptorId,
                                                                          bool starred, bool accountBound) {
    // Pointer and size are passed together because a string_view need not end in a null character.
    const auto id = builder.CreateString(descriptorId.data(), descriptorId.size());
    return shop_fbs::CreateStarItemRequest(builder, id, starred, accountBound);
}

flatbuffers::Offset<shop_fbs::RedeemCouponCodeRequest> ShopMiscRequests::RedeemCouponCode(
    flatbuffers::FlatBufferBuilder& builder, std::string_view code) {
    return shop_fbs::CreateRedeemCouponCodeRequest(builder, builder.CreateString(code.data(), code.size()));
}

flatbuffers::Offset<closet::GetClosetShopItemsRequest> ShopMiscRequests::GetClosetShopItems(
    flatbuffers::FlatBufferBuilder& builder, const ClosetSearch& search) {
    const auto category = OptionalString(builder, search.CategoryId);
    const auto subcategory = OptionalString(builder, search.SubcategoryId);
    const auto text = OptionalString(builder, search.Query);
    const auto lastPage = OptionalString(builder, search.LastPage);
    // Unlike the four strings above, both filter vectors are written even when nothing is chosen.
    const auto rarity = ByteEnums(builder, search.Rarities);
    const auto colors = ByteEnums(builder, search.ColorTags);
    return closet::CreateGetClosetShopItemsRequest(builder, category, subcategory, text, lastPage, rarity,
                                                   search.Currency, colors, search.Gender, search.MinPrice,
                                                   search.MaxPrice, search.SortBy);
}

flatbuffers::Offset<closet::GetCartPricesRequest> ShopMiscRequests::GetCartPrices(
    flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::item::GameItem>> items) {
    // Copies the offsets, not the items: the items already lie in `builder`, and the vector refers
    // to them in the caller's order.
    return closet::CreateGetCartPricesRequest(builder, builder.CreateVector(items.data(), items.size()));
}

flatbuffers::Offset<closet::BuyClosetCartRequest> ShopMiscRequests::BuyClosetCart(
    flatbuffers::FlatBufferBuilder& builder, std::span<const flatbuffers::Offset<fbs::shop::ClosetShopItem>> cart) {
    return closet::CreateBuyClosetCartRequest(builder, builder.CreateVector(cart.data(), cart.size()));
}

flatbuffers::Offset<world::GetWorldProductRequest> ShopMiscRequests::GetWorldProduct(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view productId) {
    const auto worldOffset = builder.CreateString(worldId.data(), worldId.size());
    const auto productOffset = builder.CreateString(productId.data(), productId.size());
    return world::CreateGetWorldProductRequest(builder, worldOffset, productOffset);
}

flatbuffers::Offset<world::BuyWorldProductRequest> ShopMiscRequests::BuyWorldProduct(
    flatbuffers::FlatBufferBuilder& builder, std::string_view worldId, std::string_view productId,
    int32_t goldPrice) {
    const auto worldOffset = builder.CreateString(worldId.data(), worldId.size());
    const auto productOffset = builder.CreateString(productId.data(), productId.size());
    return world::CreateBuyWorldProductRequest(builder, worldOffset, productOffset, goldPrice);
}

std::vector<std::string> ShopMiscAnswers::UnseenItemIds(const shop_fbs::SetSeenItemsResponse& answer) {
    std::vector<std::string> ids;
    if (const auto* unseen = answer.unseen_item_descriptor_ids()) {
        ids.reserve(unseen->size());
        // A null entry becomes an empty string, which keeps the result's count and positions equal
        // to the answer's.
        for (const auto* id : *unseen)
            ids.push_back(id ? id->str() : std::string());
    }
    return ids;
}

const fbs::shop::UserSupportDetails& ShopMiscAnswers::SupportDetails(
    const shop_fbs::GetUserSupportDetailsResponse& answer, bool hasLocalUser) {
    const auto& details = RequirePresent(answer.details(), "GetUserSupportDetailsResponse", "Details");
    // The inner check runs first, so a missing profile is reported against UserSupportDetails and
    // a missing status against Profile. The result is dropped, as only the check matters here.
    // Without a local user, details lacking a profile are accepted.
    if (hasLocalUser)
        RequirePresent(RequirePresent(details.profile(), "UserSupportDetails", "Profile").user_status(), "Profile",
                       "UserStatus");
    return details;
}

const flatbuffers::Vector<flatbuffers::Offset<fbs::shop::ClosetShopItem>>* ShopMiscAnswers::ClosetCart(
    const closet::BuyClosetCartResponse& answer) {
    // A present success part settles the result: if its cart is absent, null is returned and the
    // error part is not consulted.
    if (const auto* success = answer.success())
        return success->cart();
    if (const auto* error = answer.error())
        return error->updated_cart();
    return nullptr;
}

std::string MaskedCouponCode(std::string_view code) {
    // One asterisk stands for each byte, so a character that takes two bytes in UTF-8 shows as
    // two.
    return std::string(code.size(), '*');
}

std::string RedeemFailureLogLine(std::string_view code, shop_fbs::RedeemCouponCodeResponseCode response) {
    const char* name = shop_fbs::EnumNameRedeemCouponCodeResponseCode(response);
    // The generated name function gives an empty string for a value outside the schema it was
    // built from. The number is logged then, so a newer response code still shows up in the line.
    return "Failed to redeem the coupon code " + MaskedCouponCode(code) + ": " +
           (name && *name ? std::string(name) : std::to_string(static_cast<int>(response)));
}

}  // namespace ql
