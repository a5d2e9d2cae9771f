// The wishlist, seen-item, star, coupon, support, closet and world-product
// messages: what our writers put on the wire read back with flatc, and our
// readers over answers flatc wrote from hand-made JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/shop/CatalogueMessages.h"
#include "protocol/shop/ShopMiscMessages.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql::test {
namespace {

using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace closet = shop_fbs::closet;
namespace world = shop_fbs::world;
namespace item = fbs::item;

// The request as the shop service's ClientContent, decoded by flatc; only
// what is on the wire appears.
template <class Request>
Json Decoded(B& b, flatbuffers::Offset<Request> request) {
    // The tag comes from the request's type at compile time, so tag and table cannot disagree.
    constexpr auto tag = shop_fbs::AnyClientContentTraits<Request>::enum_value;
    // FlatBuffers cannot nest the building of tables, so the request must already be complete in
    // this same builder. Finish closes the buffer, which is why the tests take a new builder for
    // each call.
    b.Finish(shop_fbs::CreateClientContent(b, tag, request.Union()));
    const Json content = DecodeWithFlatc(std::span(b.GetBufferPointer(), b.GetSize()), "Shop",
                                         "fbs.networking.socket.shop.ClientContent");
    // The member's name is checked here once, so callers compare the content alone.
    EXPECT_EQ(content.at("content_type"), shop_fbs::EnumNameAnyClientContent(tag));
    return content.at("content");
}

// Reads the bytes as a ServerContent and picks the member of type T. The pointer leads into the
// caller's bytes, which must stay alive while it is used. If the content holds another member, a
// failure is recorded and null is returned.
template <class T>
const T* ContentOf(const std::vector<uint8_t>& bytes) {
    const auto* content = flatbuffers::GetRoot<shop_fbs::ServerContent>(bytes.data());
    const auto* member = content->content_as<T>();
    EXPECT_NE(member, nullptr);
    return member;
}

// Writes a one-piece clothing item into the builder. Call it before the table that is to hold the
// item is started, and use the offset only with the same builder.
flatbuffers::Offset<item::GameItem> Hat(B& b) {
    return item::CreateGameItemDirect(b, "hat-1", item::GameItemType::Clothing, 1);
}

// ---- Wishlist -----------------------------------------------------------

TEST(ShopWishListRequests, TheCategorySwitchesAreEmptyTablesAndTheRarityVectorIsAlwaysThere) {
    struct Case {
        const char* name;
        bool on;
        // The exact content expected: a field missing from this JSON must also be missing on the
        // wire.
        Json expected;
    };
    for (const Case& c : {
             Case{"all four categories", true,
                  {{"clothes_filter", Json::object()},
                   {"furniture_filter", Json::object()},
                   {"emotes_filter", Json::object()},
                   {"pets_filter", Json::object()},
                   {"rarity", Json::array()}}},
             Case{"no category", false, {{"rarity", Json::array()}}},
         }) {
        B b;
        WishListQuery query;
        // One flag drives all four switches. A switch that is on appears as an empty table, since
        // its presence is the whole message, and one that is off does not appear.
        query.Clothes = query.Furniture = query.Emotes = query.Pets = c.on;
        EXPECT_EQ(Decoded(b, ShopMiscRequests::GetWishList(b, query)), c.expected) << c.name;
    }
}

// Legendary stays ahead of Common, so the list is sent as given and not sorted. Page 258 is 0x102,
// of which eight bits keep 0x02, so 2 is sent.
TEST(ShopWishListRequests, AFullQueryKeepsTheRarityOrderAndThePageIsCutTo8Bits) {
    B b;
    WishListQuery query;
    query.UserId = "u-9";
    query.Name = "hat";
    query.Rarities = {item::ItemRarity::Legendary, item::ItemRarity::Common};
    query.Page = 258;
    query.Furniture = true;
    // The price is an offset into this builder, so the query can only be written with the same
    // one.
    query.MaxPrice = item::CreateCurrencyCost(b, 500, item::CurrencyType::Gold);
    query.SortBy = shop_fbs::SortOption::RarityLast;
    const Json expected = {{"user_id", "u-9"},
                           {"name", "hat"},
                           {"rarity", {"Legendary", "Common"}},
                           {"page", 2},
                           {"furniture_filter", Json::object()},
                           {"max_price", {{"amount", 500}, {"type", "Gold"}}},
                           {"sort_by", "RarityLast"}};
    EXPECT_EQ(Decoded(b, ShopMiscRequests::GetWishList(b, query)), expected);
}

// False is the default of the remove flag and is left out, so an absent flag means adding. The
// last argument of SetWishListItem is therefore the opposite of what goes on the wire.
TEST(ShopWishListRequests, AddingWritesNoRemoveFlagAndRemovingWritesIt) {
    B add;
    EXPECT_FALSE(Decoded(add, ShopMiscRequests::SetWishListItem(add, Hat(add), true)).contains("remove"));
    B remove;
    EXPECT_EQ(Decoded(remove, ShopMiscRequests::SetWishListItem(remove, Hat(remove), false)).at("remove"), true);
    B none;
    // Offset 0 means no item, and the builder refuses the request because the item is required.
    EXPECT_THROW(ShopMiscRequests::SetWishListItem(none, 0, true), FlatBufferCheckException);
}

// ---- Seen items, stars, coupons -------------------------------------------

TEST(ShopSmallRequests, StarringLeavesStarOutAndUnstarringWritesFalse) {
    // The star flag defaults to true, so starring leaves it out, and account_bound defaults to
    // false and is left out too. Unstarring with the account-bound flag set differs from both
    // defaults, so both fields are written.
    B star;
    EXPECT_EQ(Decoded(star, ShopMiscRequests::StarItem(star, "hat-1", true, false)),
              (Json{{"descriptor_id", "hat-1"}}));
    B unstar;
    EXPECT_EQ(Decoded(unstar, ShopMiscRequests::StarItem(unstar, "hat-1", false, true)),
              (Json{{"descriptor_id", "hat-1"}, {"star", false}, {"account_bound", true}}));
    // A server reading the starring request gets the default.
    B read;
    // The request itself is the root here, without the ClientContent around it, so it can be read
    // back directly.
    read.Finish(ShopMiscRequests::StarItem(read, "hat-1", true, false));
    EXPECT_TRUE(flatbuffers::GetRoot<shop_fbs::StarItemRequest>(read.GetBufferPointer())->star());
}

// The ids b and a are not in alphabetical order, so a writer that sorted them would fail. The
// empty list has to arrive as an empty array, not as a missing field.
TEST(ShopSmallRequests, SeenIdsKeepTheirOrderAndAnEmptyListIsStillSent) {
    const std::vector<std::string> ids = {"b", "a"};
    B two;
    EXPECT_EQ(Decoded(two, ShopMiscRequests::SetSeenItems(two, ids)), (Json{{"descriptor_ids", {"b", "a"}}}));
    B none;
    EXPECT_EQ(Decoded(none, ShopMiscRequests::SetSeenItems(none, {})), (Json{{"descriptor_ids", Json::array()}}));
    B bare;
    // An empty vector still has an offset, while a vector left out is offset 0. Only the latter is
    // refused, and the code and the descriptor id below follow the same rule.
    EXPECT_THROW(shop_fbs::CreateSetSeenItemsRequest(bare), FlatBufferCheckException);
    B noCode;
    EXPECT_THROW(shop_fbs::CreateRedeemCouponCodeRequest(noCode), FlatBufferCheckException);
    B noId;
    EXPECT_THROW(shop_fbs::CreateStarItemRequest(noId), FlatBufferCheckException);
}

// The code must reach the server unchanged, while the log line may show only its length. The line
// has one asterisk for each character: nine for SPRING-42 and two for AB.
TEST(ShopSmallRequests, ACouponCodeGoesOutAsEnteredButNoLogLineHoldsIt) {
    B b;
    EXPECT_EQ(Decoded(b, ShopMiscRequests::RedeemCouponCode(b, "SPRING-42")), (Json{{"code", "SPRING-42"}}));
    const std::string line = RedeemFailureLogLine("SPRING-42", shop_fbs::RedeemCouponCodeResponseCode::Expired);
    EXPECT_EQ(line, "Failed to redeem the coupon code *********: Expired");
    // The search is case-sensitive and the line's own words have no capital S, so a hit on S could
    // only come from the code.
    for (const char* part : {"SPRING", "42", "S"})
        EXPECT_EQ(line.find(part), std::string::npos) << part;
    // The number 9 has no name in the enum, so the line ends with the number instead.
    EXPECT_EQ(RedeemFailureLogLine("AB", static_cast<shop_fbs::RedeemCouponCodeResponseCode>(9)),
              "Failed to redeem the coupon code **: 9");
}

// ---- Closet and world products --------------------------------------------

TEST(ShopClosetRequests, ASearchWithoutTextCategoryOrCursorSendsNoneOfThem) {
    B b;
    ClosetSearch search;
    // The text fields stay at their defaults and must not show up as empty strings. The rarity
    // list was not set either, yet it is sent as an empty array.
    search.ColorTags = {item::ColorTag::Red};
    search.Currency = closet::ClosetCurrencyFilter::Bubbles;
    search.Gender = fbs::user::Gender::Female;
    search.SortBy = closet::SortOption::HighestPriceFirst;
    const Json expected = {{"rarity", Json::array()},
                           {"currency", "Bubbles"},
                           {"color_tag", {"Red"}},
                           {"gender", "Female"},
                           {"sort_by", "HighestPriceFirst"}};
    EXPECT_EQ(Decoded(b, ShopMiscRequests::GetClosetShopItems(b, search)), expected);

    B next;
    // Starts over from the defaults, so the colour, currency, gender and sort order of the first
    // search do not reach the second request.
    search = {};
    search.CategoryId = "tops";
    search.SubcategoryId = "shirts";
    search.Query = "red";
    search.LastPage = "cursor-2";
    const Json page = Decoded(next, ShopMiscRequests::GetClosetShopItems(next, search));
    // Only the four fields set above are checked, so this part leaves open what the other defaults
    // put on the wire.
    EXPECT_EQ(page.at("category_id"), "tops");
    EXPECT_EQ(page.at("subcategory_id"), "shirts");
    EXPECT_EQ(page.at("query"), "red");
    EXPECT_EQ(page.at("last_page"), "cursor-2");
}

// Checks the price request and the purchase side by side, because both need their vector but name
// it differently: items for the prices, cart for the purchase.
TEST(ShopClosetRequests, CartsCarryTheirVectorEvenWhenEmpty) {
    B prices;
    EXPECT_EQ(Decoded(prices, ShopMiscRequests::GetCartPrices(prices, {})), (Json{{"items", Json::array()}}));
    B buy;
    EXPECT_EQ(Decoded(buy, ShopMiscRequests::BuyClosetCart(buy, {})), (Json{{"cart", Json::array()}}));

    // Without their vector the builder refuses both.
    B bare;
    EXPECT_THROW(closet::CreateGetCartPricesRequest(bare), FlatBufferCheckException);
    B bareCart;
    EXPECT_THROW(closet::CreateBuyClosetCartRequest(bareCart), FlatBufferCheckException);

    B one;
    // The line's hat and price are written before the line, and the line before the cart. The
    // arguments are complete before ClosetShopItem is called, so no two tables are open at once.
    const auto line = CatalogueRequests::ClosetShopItem(one, Hat(one),
                                                        item::CreateCurrencyCost(one, 90, item::CurrencyType::Gold),
                                                        false, false, "");
    // The span treats the single offset as a cart with one line, so no vector is needed.
    const Json cart = Decoded(one, ShopMiscRequests::BuyClosetCart(one, std::span(&line, 1)));
    // Stops the test if the cart is not one line long, because the checks below index its first
    // element.
    ASSERT_EQ(cart.at("cart").size(), 1u);
    EXPECT_EQ(cart.at("cart")[0].at("item").at("id"), "hat-1");
    EXPECT_EQ(cart.at("cart")[0].at("price"), (Json{{"amount", 90}, {"type", "Gold"}}));
}

TEST(ShopWorldRequests, ProductsAreNamedByWorldAndIdAndBoughtForTheirGold) {
    B get;
    EXPECT_EQ(Decoded(get, ShopMiscRequests::GetWorldProduct(get, "w-1", "p-2")),
              (Json{{"world_id", "w-1"}, {"product_id", "p-2"}}));
    B buy;
    EXPECT_EQ(Decoded(buy, ShopMiscRequests::BuyWorldProduct(buy, "w-1", "p-2", 250)),
              (Json{{"world_id", "w-1"}, {"product_id", "p-2"}, {"price", 250}}));
    // Request 69 is answered by 74, request 70 by 73.
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyClientContentTraits<world::GetWorldProductRequest>::enum_value), 69);
    // The answers do not follow the order of their requests, so the four numbers are spelled out.
    // Pairing them by order would mix up the product and the purchase.
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyServerContentTraits<world::GetWorldProductResponse>::enum_value), 74);
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyClientContentTraits<world::BuyWorldProductRequest>::enum_value), 70);
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyServerContentTraits<world::BuyWorldProductResponse>::enum_value), 73);
    B none;
    // The product id and the price are given, so the world id, passed as offset 0, is the one
    // thing missing.
    EXPECT_THROW(world::CreateBuyWorldProductRequest(none, 0, none.CreateString("p-2"), 1), FlatBufferCheckException);
}

// ---- Readers ---------------------------------------------------------------

TEST(ShopMiscAnswers, ADailyVideoRewardWithoutTypeIsFree) {
    const auto untyped = LoadFixture("shop_video_reward_untyped.bin");
    // This fixture's root is the reward itself, not a ServerContent, so it is read without
    // ContentOf.
    EXPECT_TRUE(ShopMiscAnswers::IsFree(*flatbuffers::GetRoot<fbs::shop::DailyVideoReward>(untyped.data())));
    const auto ad = LoadFixture("shop_video_reward_ad.bin");
    const auto* reward = flatbuffers::GetRoot<fbs::shop::DailyVideoReward>(ad.data());
    EXPECT_FALSE(ShopMiscAnswers::IsFree(*reward));
    // Being claimed is separate from being free: this reward is claimed and still does not count
    // as free.
    EXPECT_TRUE(reward->claimed());
}

// The second argument tells the reader whether the user is signed in. The same answer without a
// profile is accepted for false and refused for true, while an answer without details is refused
// even for false.
TEST(ShopMiscAnswers, SupportDetailsWithoutTheFieldsTheModelNeedsAreRefused) {
    const auto none = LoadFixture("shop_support_no_details.bin");
    EXPECT_THROW(ShopMiscAnswers::SupportDetails(*ContentOf<shop_fbs::GetUserSupportDetailsResponse>(none), false),
                 ProtocolException);
    const auto bare = LoadFixture("shop_support_no_profile.bin");
    const auto* answer = ContentOf<shop_fbs::GetUserSupportDetailsResponse>(bare);
    // A number from the details shows that the call really returned them and did not just refrain
    // from throwing.
    EXPECT_EQ(ShopMiscAnswers::SupportDetails(*answer, false).number_of_sessions(), 12);
    try {
        ShopMiscAnswers::SupportDetails(*answer, true);
        ADD_FAILURE() << "a signed-in user needs the profile";
    } catch (const ProtocolException& e) {
        // The refusal names the field, never the details' values.
        const std::string what = e.what();
        EXPECT_NE(what.find("Profile"), std::string::npos) << what;
        EXPECT_EQ(what.find("mia@example.com"), std::string::npos) << what;
        EXPECT_EQ(what.find("2001-04-05"), std::string::npos) << what;
    }
}

// The order b, a must survive the reading. An absent vector is a null pointer in FlatBuffers, and
// the reader turns it into an empty list, so callers need no null check.
TEST(ShopMiscAnswers, UnseenIdsAreReadInOrderAndAbsentOnesAreNone) {
    const auto two = LoadFixture("shop_seen_two_ids.bin");
    EXPECT_EQ(ShopMiscAnswers::UnseenItemIds(*ContentOf<shop_fbs::SetSeenItemsResponse>(two)),
              (std::vector<std::string>{"b", "a"}));
    const auto none = LoadFixture("shop_seen_no_ids.bin");
    EXPECT_TRUE(ShopMiscAnswers::UnseenItemIds(*ContentOf<shop_fbs::SetSeenItemsResponse>(none)).empty());
}

// Goes through the three outcomes in turn: a purchase with its cart, a refusal that brings an
// updated cart, and a success code with no cart behind it.
TEST(ShopMiscAnswers, TheClosetCartIsTheSuccessCartElseTheUpdatedOneElseNone) {
    const auto bought = LoadFixture("shop_closet_bought.bin");
    const auto* cart = ShopMiscAnswers::ClosetCart(*ContentOf<closet::BuyClosetCartResponse>(bought));
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->size(), 2u);

    const auto refused = LoadFixture("shop_closet_refused.bin");
    const auto* refusal = ContentOf<closet::BuyClosetCartResponse>(refused);
    // The result is checked first, to show that the cart below comes with a refusal and not with a
    // purchase.
    EXPECT_EQ(refusal->result(), closet::BuyClosetCartResult::CartNoLongerValid);
    ASSERT_NE(ShopMiscAnswers::ClosetCart(*refusal), nullptr);
    // The updated line carries its price, 90 here, so the caller can show the new cart from the
    // refusal alone.
    EXPECT_EQ(ShopMiscAnswers::ClosetCart(*refusal)->Get(0)->price()->amount(), 90);

    const auto bare = LoadFixture("shop_closet_success_without_table.bin");
    const auto* answer = ContentOf<closet::BuyClosetCartResponse>(bare);
    // The code says Success, but the reader goes by the tables present, so callers must expect
    // null even after a success.
    EXPECT_EQ(answer->result(), closet::BuyClosetCartResult::Success);
    EXPECT_EQ(ShopMiscAnswers::ClosetCart(*answer), nullptr);
}

}  // namespace
}  // namespace ql::test
