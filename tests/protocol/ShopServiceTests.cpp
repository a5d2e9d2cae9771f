// The shop service's two unions against the protocol's own tables, the
// answer each sent request waits for, and the catalogue's writers and readers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "ProtocolTestSupport.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/shop/CatalogueMessages.h"
#include "protocol/shop/ShopService.h"

namespace ql {
namespace {

using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;

// ---- Unions -------------------------------------------------------------------

// The client union as the protocol numbers it, with whether the client ever
// sends the kind.
struct ClientRow {
    // The number that stands for the member on the wire. It is unique within the union, and the
    // tests use it as their map key.
    int tag;
    // The generated member name, in which a namespace is joined to the table's name by an
    // underscore.
    const char* name;
    // Has to agree with SentShopRequest for the member's table, for false as well as for true.
    bool sent;
};
// Written by hand and not derived from the generated code, so that it can check that code. The
// numbers 4, 10, 20, 21, 35, 63, 67, 68, 71, 73 and 84 have no member and are left out on purpose.
// A new request needs a row here, an entry in ClientTables and a new count in the union test.
const ClientRow kClientUnion[] = {
    {1, "BuyItemCollectionOfferRequest", false},
    {2, "BuyItemRequest", true},
    {3, "ClaimKompuGachaRewardsRequest", false},
    {5, "GetGachaRequest", true},
    {6, "GetItemCollectionRequest", true},
    {7, "GetShopPageRequest", true},
    {8, "SellItemsRequest", true},
    {9, "SpinGachaRequest", false},
    {11, "progression_GetProgressionRoomsRequest", false},
    {12, "progression_GetProgressionRoomInfoRequest", false},
    {13, "progression_SpinProgressionGachaRequest", false},
    {14, "progression_GetGalleryInfoRequest", false},
    {15, "progression_GetAvailableDonateItemsRequest", false},
    {16, "progression_GalleryDonateRequest", false},
    {17, "progression_GetDonateOrderRequest", false},
    {18, "SetSeenItemsRequest", true},
    {19, "GetShopPageLinksRequest", false},
    {22, "GetActiveGrabsItemsRequest", true},
    {23, "user_grab_ClaimUserGrabRequest", true},
    {24, "user_grab_EnableUserGrabRequest", true},
    {25, "user_grab_GetUserGrabRequest", true},
    {26, "user_grab_GetUserGrabSpinHistoryRequest", true},
    {27, "user_grab_SetUserGrabRequest", true},
    {28, "user_grab_SpinUserGrabRequest", true},
    {29, "lucky_wheel_GetLuckyWheelRequest", true},
    {30, "lucky_wheel_SpinLuckyWheelRequest", true},
    {31, "StarItemRequest", true},
    {32, "SpinGachaRequestV2", true},
    {33, "daily_videos_GetDailyVideoRewardRequest", true},
    {34, "daily_videos_ClaimDailyVideoRewardRequest", true},
    {36, "GetRewardStoreRequest", false},
    {37, "BuyRewardRequest", false},
    {38, "ClaimKompuGachaRewardsRequestV2", false},
    {39, "marketplace_GetMarketplaceItemsRequest", true},
    {40, "marketplace_GetListingsRequest", true},
    {41, "marketplace_GetMyListingsRequest", true},
    {42, "marketplace_BuyListingRequest", true},
    {43, "marketplace_GetListingMetadataRequest", true},
    {44, "marketplace_CreateListingRequest", true},
    {45, "marketplace_CollectListingsPaymentRequest", true},
    {46, "marketplace_RemoveListingRequest", true},
    {47, "RedeemCouponCodeRequest", true},
    {48, "BuyItemCollectionOfferRequestV2", true},
    {49, "marketplace_RemoveExpiredListingsRequest", false},
    {50, "marketplace_GetNewlyAvailableItemsRequest", true},
    {51, "marketplace_GetFeaturedContentRequest", true},
    {52, "marketplace_GetHotItemsRequest", true},
    {53, "SetWishListItemRequest", true},
    {54, "GetWishListRequest", true},
    {55, "LoadWishListRequest", true},
    {56, "GetGachaProbabilitiesRequest", true},
    {57, "GetGachaSwapRewardsRequest", true},
    {58, "SwapGachaRewardsRequest", true},
    {59, "GetItemDetailsRequest", true},
    {60, "SearchItemsRequest", true},
    {61, "GetTokenShopRequest", true},
    {62, "GetUserSupportDetailsRequest", true},
    {64, "GetUserGrabTaxRequest", true},
    {65, "GetShopFeaturesRequest", true},
    {66, "GetUnseenItemsRequest", false},
    {69, "world_GetWorldProductRequest", true},
    {70, "world_BuyWorldProductRequest", true},
    {72, "marketplace_RelistAllItemsRequest", true},
    {74, "closet_GetClosetShopCategoriesRequest", true},
    {75, "closet_GetClosetShopItemsRequest", true},
    {76, "closet_GetCartPricesRequest", true},
    {77, "closet_BuyClosetCartRequest", true},
    {78, "GetDropShopRequest", false},
    {79, "GetDropShopItemsRequest", false},
    {80, "SetSeenDropsRequest", false},
    {81, "GetGiftPageRequest", true},
    {82, "GetCurrencyShopRequest", true},
    {83, "GetShopItemTabRequest", true},
    {85, "backdrop_GetAvailableBackdropsRequest", true},
};

// The server's counterpart of ClientRow. It has no sent flag, because that question only arises
// for requests.
struct ServerRow {
    int tag;
    const char* name;
};
// Holds the responses and, among them, five events that answer no request: 29, 30, 31, 51 and 84.
// These push the later responses away from their requests' numbers, which ExpectedAnswerTag
// accounts for. The numbers 4, 10, 20, 21, 38, 67, 71, 72, 75, 77 and 89 have no member.
const ServerRow kServerUnion[] = {
    {1, "BuyItemCollectionOfferResponse"},
    {2, "BuyItemResponse"},
    {3, "ClaimKompuGachaRewardsResponse"},
    {5, "GetGachaResponse"},
    {6, "GetItemCollectionResponse"},
    {7, "GetShopPageResponse"},
    {8, "SellItemsResponse"},
    {9, "SpinGachaResponse"},
    {11, "progression_GetProgressionRoomsResponse"},
    {12, "progression_GetProgressionRoomInfoResponse"},
    {13, "progression_SpinProgressionGachaResponse"},
    {14, "progression_GetGalleryInfoResponse"},
    {15, "progression_GetAvailableDonateItemsResponse"},
    {16, "progression_GalleryDonateResponse"},
    {17, "progression_GetDonateOrderResponse"},
    {18, "SetSeenItemsResponse"},
    {19, "GetShopPageLinksResponse"},
    {22, "GetActiveGrabsItemsResponse"},
    {23, "user_grab_ClaimUserGrabResponse"},
    {24, "user_grab_EnableUserGrabResponse"},
    {25, "user_grab_GetUserGrabResponse"},
    {26, "user_grab_GetUserGrabSpinHistoryResponse"},
    {27, "user_grab_SetUserGrabResponse"},
    {28, "user_grab_SpinUserGrabResponse"},
    {29, "user_grab_UserGrabUpdatedEvent"},
    {30, "user_grab_NotifyUserGrabOwnerEvent"},
    {31, "ItemOverrideUpdateEvent"},
    {32, "lucky_wheel_GetLuckyWheelResponse"},
    {33, "lucky_wheel_SpinLuckyWheelResponse"},
    {34, "StarItemResponse"},
    {35, "SpinGachaResponseV2"},
    {36, "daily_videos_GetDailyVideoRewardResponse"},
    {37, "daily_videos_ClaimDailyVideoRewardResponse"},
    {39, "GetRewardStoreResponse"},
    {40, "BuyRewardResponse"},
    {41, "ClaimKompuGachaRewardsResponseV2"},
    {42, "marketplace_GetMarketplaceItemsResponse"},
    {43, "marketplace_GetListingsResponse"},
    {44, "marketplace_GetMyListingsResponse"},
    {45, "marketplace_BuyListingResponse"},
    {46, "marketplace_GetListingMetadataResponse"},
    {47, "marketplace_CreateListingResponse"},
    {48, "marketplace_CollectListingsPaymentResponse"},
    {49, "marketplace_RemoveListingResponse"},
    {50, "RedeemCouponCodeResponse"},
    {51, "ItemCollectionStockUpdateEvent"},
    {52, "BuyItemCollectionOfferResponseV2"},
    {53, "marketplace_RemoveExpiredListingsResponse"},
    {54, "marketplace_GetNewlyAvailableItemsResponse"},
    {55, "marketplace_GetFeaturedContentResponse"},
    {56, "marketplace_GetHotItemsResponse"},
    {57, "SetWishListItemResponse"},
    {58, "GetWishListResponse"},
    {59, "LoadWishListResponse"},
    {60, "GetGachaProbabilitiesResponse"},
    {61, "GetGachaSwapRewardsResponse"},
    {62, "SwapGachaRewardsResponse"},
    {63, "GetItemDetailsResponse"},
    {64, "SearchItemsResponse"},
    {65, "GetTokenShopResponse"},
    {66, "GetUserSupportDetailsResponse"},
    {68, "GetUserGrabTaxResponse"},
    {69, "GetShopFeaturesResponse"},
    {70, "GetUnseenItemsResponse"},
    {73, "world_BuyWorldProductResponse"},
    {74, "world_GetWorldProductResponse"},
    {76, "marketplace_RelistAllItemsResponse"},
    {78, "closet_GetClosetShopCategoriesResponse"},
    {79, "closet_GetClosetShopItemsResponse"},
    {80, "closet_GetCartPricesResponse"},
    {81, "closet_BuyClosetCartResponse"},
    {82, "GetDropShopResponse"},
    {83, "GetDropShopItemsResponse"},
    {84, "DropShopUpdateEvent"},
    {85, "SetSeenDropsResponse"},
    {86, "GetGiftPageResponse"},
    {87, "GetCurrencyShopResponse"},
    {88, "GetShopItemTabResponse"},
    {90, "backdrop_GetAvailableBackdropsResponse"},
};

// A member's name from its table's C++ name: "user_grab::SpinUserGrabRequest"
// is member "user_grab_SpinUserGrabRequest".
std::string MemberName(std::string type) {
    // Searches again from the start after each replacement. The underscore holds no colon, so
    // every round removes one separator and the loop ends. A name without a namespace comes back
    // unchanged.
    for (auto at = type.find("::"); at != std::string::npos; at = type.find("::"))
        type.replace(at, 2, "_");
    return type;
}

// Gives the number of the response that a request waits for, or -1 for a request the client does
// not send. The choice is made at compile time, so ShopAnswer is not asked about a request that is
// not sent.
template <class Request>
int AnswerTag() {
    if constexpr (SentShopRequest<Request>)
        return static_cast<int>(shop_fbs::AnyServerContentTraits<ShopAnswer<Request>>::enum_value);
    else
        return -1;
}

// What the generated code and our answer table say of one member table.
struct TypedMember {
    // Taken from the traits of the generated code, not from the rows above, so comparing the two
    // means something.
    int tag;
    // Made from the C++ type name, in the form the unions use.
    std::string name;
    // The defaults of this field and the next are what server tables keep, since the macro for
    // them sets only the number and the name.
    bool sent = false;
    // A value of -1 means that no response is awaited. Members start at 1, so it cannot be
    // mistaken for one.
    int answer = -1;
};

// Builds one client entry from a type name given relative to shop_fbs. The name is turned into
// text just as it is spelled, so it must include the inner namespace:
// user_grab::SpinUserGrabRequest becomes user_grab_SpinUserGrabRequest. The macro is undefined
// after the two lists, so its one-letter name cannot disturb later code.
#define C(T)                                                                                          \
    TypedMember{static_cast<int>(shop_fbs::AnyClientContentTraits<shop_fbs::T>::enum_value), MemberName(#T), \
                SentShopRequest<shop_fbs::T>, AnswerTag<shop_fbs::T>()}
// The same for a server table. The sent flag and the answer keep their defaults.
#define S(T) TypedMember{static_cast<int>(shop_fbs::AnyServerContentTraits<shop_fbs::T>::enum_value), MemberName(#T)}

// Lists the client's tables by type. C++ cannot enumerate the types of a union, so they are
// spelled out. The list is built on the first call and shared after that, and callers get a
// reference to it.
const std::vector<TypedMember>& ClientTables() {
    // The order does not matter, because the tests file the entries by number. A type left out
    // shows up as a missing key when the map is compared with the rows.
    static const std::vector<TypedMember> tables = {
    C(BuyItemCollectionOfferRequest), C(BuyItemRequest), C(ClaimKompuGachaRewardsRequest), C(GetGachaRequest),
    C(GetItemCollectionRequest), C(GetShopPageRequest), C(SellItemsRequest), C(SpinGachaRequest),
    C(progression::GetProgressionRoomsRequest), C(progression::GetProgressionRoomInfoRequest),
    C(progression::SpinProgressionGachaRequest), C(progression::GetGalleryInfoRequest),
    C(progression::GetAvailableDonateItemsRequest), C(progression::GalleryDonateRequest),
    C(progression::GetDonateOrderRequest), C(SetSeenItemsRequest), C(GetShopPageLinksRequest),
    C(GetActiveGrabsItemsRequest), C(user_grab::ClaimUserGrabRequest), C(user_grab::EnableUserGrabRequest),
    C(user_grab::GetUserGrabRequest), C(user_grab::GetUserGrabSpinHistoryRequest),
    C(user_grab::SetUserGrabRequest), C(user_grab::SpinUserGrabRequest), C(lucky_wheel::GetLuckyWheelRequest),
    C(lucky_wheel::SpinLuckyWheelRequest), C(StarItemRequest), C(SpinGachaRequestV2),
    C(daily_videos::GetDailyVideoRewardRequest), C(daily_videos::ClaimDailyVideoRewardRequest),
    C(GetRewardStoreRequest), C(BuyRewardRequest), C(ClaimKompuGachaRewardsRequestV2),
    C(marketplace::GetMarketplaceItemsRequest), C(marketplace::GetListingsRequest),
    C(marketplace::GetMyListingsRequest), C(marketplace::BuyListingRequest),
    C(marketplace::GetListingMetadataRequest), C(marketplace::CreateListingRequest),
    C(marketplace::CollectListingsPaymentRequest), C(marketplace::RemoveListingRequest),
    C(RedeemCouponCodeRequest), C(BuyItemCollectionOfferRequestV2),
    C(marketplace::RemoveExpiredListingsRequest), C(marketplace::GetNewlyAvailableItemsRequest),
    C(marketplace::GetFeaturedContentRequest), C(marketplace::GetHotItemsRequest), C(SetWishListItemRequest),
    C(GetWishListRequest), C(LoadWishListRequest), C(GetGachaProbabilitiesRequest),
    C(GetGachaSwapRewardsRequest), C(SwapGachaRewardsRequest), C(GetItemDetailsRequest), C(SearchItemsRequest),
    C(GetTokenShopRequest), C(GetUserSupportDetailsRequest), C(GetUserGrabTaxRequest),
    C(GetShopFeaturesRequest), C(GetUnseenItemsRequest), C(world::GetWorldProductRequest),
    C(world::BuyWorldProductRequest), C(marketplace::RelistAllItemsRequest),
    C(closet::GetClosetShopCategoriesRequest), C(closet::GetClosetShopItemsRequest),
    C(closet::GetCartPricesRequest), C(closet::BuyClosetCartRequest), C(GetDropShopRequest),
    C(GetDropShopItemsRequest), C(SetSeenDropsRequest), C(GetGiftPageRequest), C(GetCurrencyShopRequest),
    C(GetShopItemTabRequest), C(backdrop::GetAvailableBackdropsRequest)};
    return tables;
}

// The server's list, built once in the same way. The five events belong in it too, because it is
// compared with the whole server union and not just with the responses.
const std::vector<TypedMember>& ServerTables() {
    static const std::vector<TypedMember> tables = {
    S(BuyItemCollectionOfferResponse), S(BuyItemResponse), S(ClaimKompuGachaRewardsResponse),
    S(GetGachaResponse), S(GetItemCollectionResponse), S(GetShopPageResponse), S(SellItemsResponse),
    S(SpinGachaResponse), S(progression::GetProgressionRoomsResponse),
    S(progression::GetProgressionRoomInfoResponse), S(progression::SpinProgressionGachaResponse),
    S(progression::GetGalleryInfoResponse), S(progression::GetAvailableDonateItemsResponse),
    S(progression::GalleryDonateResponse), S(progression::GetDonateOrderResponse), S(SetSeenItemsResponse),
    S(GetShopPageLinksResponse), S(GetActiveGrabsItemsResponse), S(user_grab::ClaimUserGrabResponse),
    S(user_grab::EnableUserGrabResponse), S(user_grab::GetUserGrabResponse),
    S(user_grab::GetUserGrabSpinHistoryResponse), S(user_grab::SetUserGrabResponse),
    S(user_grab::SpinUserGrabResponse), S(user_grab::UserGrabUpdatedEvent),
    S(user_grab::NotifyUserGrabOwnerEvent), S(ItemOverrideUpdateEvent), S(lucky_wheel::GetLuckyWheelResponse),
    S(lucky_wheel::SpinLuckyWheelResponse), S(StarItemResponse), S(SpinGachaResponseV2),
    S(daily_videos::GetDailyVideoRewardResponse), S(daily_videos::ClaimDailyVideoRewardResponse),
    S(GetRewardStoreResponse), S(BuyRewardResponse), S(ClaimKompuGachaRewardsResponseV2),
    S(marketplace::GetMarketplaceItemsResponse), S(marketplace::GetListingsResponse),
    S(marketplace::GetMyListingsResponse), S(marketplace::BuyListingResponse),
    S(marketplace::GetListingMetadataResponse), S(marketplace::CreateListingResponse),
    S(marketplace::CollectListingsPaymentResponse), S(marketplace::RemoveListingResponse),
    S(RedeemCouponCodeResponse), S(ItemCollectionStockUpdateEvent), S(BuyItemCollectionOfferResponseV2),
    S(marketplace::RemoveExpiredListingsResponse), S(marketplace::GetNewlyAvailableItemsResponse),
    S(marketplace::GetFeaturedContentResponse), S(marketplace::GetHotItemsResponse), S(SetWishListItemResponse),
    S(GetWishListResponse), S(LoadWishListResponse), S(GetGachaProbabilitiesResponse),
    S(GetGachaSwapRewardsResponse), S(SwapGachaRewardsResponse), S(GetItemDetailsResponse),
    S(SearchItemsResponse), S(GetTokenShopResponse), S(GetUserSupportDetailsResponse),
    S(GetUserGrabTaxResponse), S(GetShopFeaturesResponse), S(GetUnseenItemsResponse),
    S(world::BuyWorldProductResponse), S(world::GetWorldProductResponse),
    S(marketplace::RelistAllItemsResponse), S(closet::GetClosetShopCategoriesResponse),
    S(closet::GetClosetShopItemsResponse), S(closet::GetCartPricesResponse), S(closet::BuyClosetCartResponse),
    S(GetDropShopResponse), S(GetDropShopItemsResponse), S(DropShopUpdateEvent), S(SetSeenDropsResponse),
    S(GetGiftPageResponse), S(GetCurrencyShopResponse), S(GetShopItemTabResponse),
    S(backdrop::GetAvailableBackdropsResponse)};
    return tables;
}
#undef C
#undef S

// Collects the named members of a union by asking its name function about every number a one-byte
// tag can hold except 0. It is a template over the enum, so one function serves both unions.
template <class Enum>
std::map<int, std::string> Members(const char* (*name)(Enum)) {
    std::map<int, std::string> members;
    // Starts at 1 because 0 is NONE, which has a name but is not a member. The counter is an int,
    // as a one-byte counter would wrap from 255 to 0 and never end the loop.
    for (int tag = 1; tag <= 255; ++tag) {
        const std::string n = name(static_cast<Enum>(tag));
        // A number without a member has an empty name. Skipping it keeps the gaps out of the map,
        // so an unexpected member in a gap would appear as an extra key.
        if (!n.empty())
            members[tag] = n;
    }
    return members;
}

// Compares three views of each union: the rows written by hand, the names in the generated enum,
// and the numbers that the tables' traits give. Whole maps are compared, so an extra member fails
// just as a missing or misnamed one does.
TEST(ShopServiceUnionTest, EveryMemberHasItsNumberNameAndTableWithTheGapsLeftOpen) {
    // Filed by number, so two rows with the same number would collapse into one and the count
    // below would come out short.
    std::map<int, std::string> client;
    for (const auto& row : kClientUnion)
        client[row.tag] = row.name;
    std::map<int, std::string> server;
    for (const auto& row : kServerUnion)
        server[row.tag] = row.name;
    // The counts fit the gaps: 85 numbers less 11 gaps make 74 requests, and 90 less 11 make 79
    // server members.
    ASSERT_EQ(client.size(), 74u);
    ASSERT_EQ(server.size(), 79u);
    // The map is sorted by number, so its last entry is the highest member of the union.
    EXPECT_EQ(client.rbegin()->first, 85);
    EXPECT_EQ(server.rbegin()->first, 90);

    EXPECT_EQ(Members(&shop_fbs::EnumNameAnyClientContent), client);
    EXPECT_EQ(Members(&shop_fbs::EnumNameAnyServerContent), server);
    // NONE is outside the range that Members asks about, so its name is checked on its own.
    EXPECT_STREQ(shop_fbs::EnumNameAnyClientContent(shop_fbs::AnyClientContent::NONE), "NONE");
    EXPECT_STREQ(shop_fbs::EnumNameAnyServerContent(shop_fbs::AnyServerContent::NONE), "NONE");

    // Each member's table, seen from the table's side: the member number
    // its traits give, under the name its namespace makes.
    std::map<int, std::string> clientTables;
    for (const auto& table : ClientTables())
        clientTables[table.tag] = table.name;
    std::map<int, std::string> serverTables;
    for (const auto& table : ServerTables())
        serverTables[table.tag] = table.name;
    // Two tables claiming the same number would leave one key too few here, so this also shows
    // that no number is claimed twice.
    EXPECT_EQ(clientTables, client);
    EXPECT_EQ(serverTables, server);
}

// A response's number is its request's shifted by the events the server
// union holds before it; the two world product answers stand swapped.
int ExpectedAnswerTag(int request) {
    // The two swapped answers must come before the ranges. The general rule would add 4 and give
    // 73 for request 69 and 74 for request 70, the wrong way round.
    if (request == 69)
        return 74;
    if (request == 70)
        return 73;
    // No event stands before server number 29, so request 28 is answered by 28.
    if (request <= 28)
        return request;
    // Events 29, 30 and 31 come first, so the shift is 3: request 29 is answered by 32 and request
    // 47 by 50.
    if (request <= 47)
        return request + 3;
    // Event 51 adds one more, so request 48 is answered by 52 and request 79 by 83.
    if (request <= 79)
        return request + 4;
    // Event 84 is the fifth, so request 80 is answered by 85 and request 85 by 90, the last number
    // of the union.
    return request + 5;
}

// Finds each request's response by name and compares its number with the shift rule. What no
// request claims is then left over, and must be exactly the five events. Requests that are not
// sent are included, because the rule concerns the numbering and not the use.
TEST(ShopServiceUnionTest, ResponsesSitTheirRangesShiftAfterTheirRequestsAndFiveEventsStandAlone) {
    std::map<std::string, int> server;
    for (const auto& row : kServerUnion)
        server[row.name] = row.tag;
    std::set<int> answers;
    for (const auto& row : kClientUnion) {
        std::string response = row.name;
        // Swaps only the word itself, seven letters long, so a version suffix stays in place:
        // SpinGachaRequestV2 becomes SpinGachaResponseV2.
        response.replace(response.rfind("Request"), 7, "Response");
        // Must stop the test when the name is unknown, because at() on the next line would throw
        // for it.
        ASSERT_TRUE(server.contains(response)) << row.name;
        EXPECT_EQ(server.at(response), ExpectedAnswerTag(row.tag)) << row.name;
        answers.insert(server.at(response));
    }
    // With 79 server members and 74 distinct answers, five numbers are left over.
    std::set<int> unanswering;
    for (const auto& row : kServerUnion)
        if (!answers.contains(row.tag))
            unanswering.insert(row.tag);
    EXPECT_EQ(unanswering, (std::set<int>{29, 30, 31, 51, 84}));
    // The generated names confirm that the leftovers are events and not responses whose request
    // was overlooked.
    for (const int event : unanswering)
        EXPECT_NE(std::string(shop_fbs::EnumNameAnyServerContent(static_cast<shop_fbs::AnyServerContent>(event)))
                      .find("Event"),
                  std::string::npos)
            << event;

    // One pair checked without the help of names or the shift rule: request 31 leads through the
    // ShopAnswer type to response 34, which is 31 plus 3.
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyClientContentTraits<shop_fbs::StarItemRequest>::enum_value), 31);
    EXPECT_EQ(static_cast<int>(shop_fbs::AnyServerContentTraits<ShopAnswer<shop_fbs::StarItemRequest>>::enum_value),
              34);
}

// Checks the sending side of the protocol. First the set of requests that can be sent is compared
// with the rows, then the response type tied to each of them is checked against the shift rule.
TEST(ShopServiceUnionTest, OnlyTheSecondVersionsAreSentAndEachSentKindWaitsForItsOwnResponse) {
    std::map<int, bool> sent;
    for (const auto& row : kClientUnion)
        sent[row.tag] = row.sent;
    std::map<int, bool> writable;
    for (const auto& table : ClientTables())
        writable[table.tag] = table.sent;
    // The comparison works both ways: a request that became sendable without its row being changed
    // fails, and so does one that stopped being sendable.
    EXPECT_EQ(writable, sent);

    // Offer purchase 1 and 48, spin 9 and 32, kompu claims 3 and 38.
    EXPECT_FALSE(SentShopRequest<shop_fbs::BuyItemCollectionOfferRequest>);
    EXPECT_TRUE(SentShopRequest<shop_fbs::BuyItemCollectionOfferRequestV2>);
    EXPECT_FALSE(SentShopRequest<shop_fbs::SpinGachaRequest>);
    EXPECT_TRUE(SentShopRequest<shop_fbs::SpinGachaRequestV2>);
    EXPECT_FALSE(SentShopRequest<shop_fbs::ClaimKompuGachaRewardsRequest>);
    // Kompu claims are the exception among the three pairs: neither version is sent, so the newer
    // one must not be taken for sendable.
    EXPECT_FALSE(SentShopRequest<shop_fbs::ClaimKompuGachaRewardsRequestV2>);

    for (const auto& table : ClientTables()) {
        // ExpectedAnswerTag gives a number for unsent requests as well, so the two cases have to
        // be told apart here.
        if (table.sent)
            EXPECT_EQ(table.answer, ExpectedAnswerTag(table.tag)) << table.name;
        else
            EXPECT_EQ(table.answer, -1) << table.name;
    }
}

// ---- Catalogue writers ----------------------------------------------------------

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    // The builder comes from the shared pool and is handed on by the move below, so this function
    // must not touch it afterwards.
    auto builder = FlatBufferBuilderPool::Get();
    // The request has to be written before the wrapping, since the offset is only a position
    // inside this builder.
    const auto offset = write(*builder);
    const ClientRequest request = WrapShopRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Shop);
    // Unpacks the request from the outside in: the payload is verified as a ClientMessage, and the
    // bytes nested in that message are the ClientContent that flatc decodes.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    EXPECT_EQ(message->type(), ClientServiceType::Shop);
    // The id kept beside the payload has to equal the one inside the message.
    EXPECT_EQ(message->id()->str(), request.Id);
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Shop",
                                 "fbs.networking.socket.shop.ClientContent");
}

// Puts a writer off until it is called and hides its request type, so that writers of different
// requests fit into one table. The writer is copied into the result, so the temporary it was made
// from may go.
template <class Request>
std::function<Json()> Case(std::function<flatbuffers::Offset<Request>(B&)> write) {
    return [write] { return Written<Request>(write); };
}

// The expected content for a request: the union member's name beside its fields. Comparing against
// it checks the tag and the table together.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

// Writes a clothing item with the amount 1. With the default id it decodes to exactly kTop, so the
// two have to be changed together. Tests that need a second item pass another id.
flatbuffers::Offset<fbs::item::GameItem> Top(B& b, const char* id = "top-1") {
    return fbs::item::CreateGameItemDirect(b, id, fbs::item::GameItemType::Clothing, 1);
}

// The decoded form of Top with its default id.
const Json kTop = {{"id", "top-1"}, {"type", "Clothing"}, {"amount", 1}};

// Writes each request, wraps it as the session does and compares the complete decoded content, so
// a field that should have been left out fails the test too.
TEST(CatalogueRequestTest, RequestsCarryTheirFieldsUnderTheirOwnMembersDefaultsLeftOut) {
    // Numbers wider than their field keep their low bits. Page 300 is 256 + 44 and goes out as 44.
    // Section 0x10002 keeps sixteen bits and becomes 2, while offer 65535 just fits. Amount 258
    // keeps eight bits and becomes 2. A section and an offer of 0 are defaults and left out, but
    // an amount of 1 is written.
    const std::pair<std::function<Json()>, Json> cases[] = {
        {Case<shop_fbs::SearchItemsRequest>([](B& b) { return CatalogueRequests::SearchItems(b, "hat", 200); }),
         Member("SearchItemsRequest", {{"query", "hat"}, {"page", 200}})},
        // Page 256 is page 0 in eight bits: the default, left out.
        {Case<shop_fbs::SearchItemsRequest>([](B& b) { return CatalogueRequests::SearchItems(b, "", 256); }),
         Member("SearchItemsRequest", {{"query", ""}})},
        {Case<shop_fbs::SearchItemsRequest>([](B& b) { return CatalogueRequests::SearchItems(b, "hat", 300); }),
         Member("SearchItemsRequest", {{"query", "hat"}, {"page", 44}})},
        {Case<shop_fbs::BuyItemCollectionOfferRequestV2>(
             [](B& b) { return CatalogueRequests::BuyOffer(b, "ic-1", 0, 0, 1); }),
         Member("BuyItemCollectionOfferRequestV2", {{"item_collection_id", "ic-1"}, {"amount", 1}})},
        {Case<shop_fbs::BuyItemCollectionOfferRequestV2>(
             [](B& b) { return CatalogueRequests::BuyOffer(b, "ic-1", 0x10002, 65535, 258); }),
         Member("BuyItemCollectionOfferRequestV2",
                {{"item_collection_id", "ic-1"}, {"section_index", 2}, {"offer_index", 65535}, {"amount", 2}})},
        // The raw id of an identifier the server does not know: the empty
        // string, present.
        {Case<shop_fbs::GetShopPageRequest>([](B& b) { return shop_fbs::CreateGetShopPageRequestDirect(b, ""); }),
         Member("GetShopPageRequest", {{"page_id", ""}})},
        {Case<shop_fbs::GetShopItemTabRequest>(
             [](B& b) { return shop_fbs::CreateGetShopItemTabRequestDirect(b, "interior", "t-2"); }),
         Member("GetShopItemTabRequest", {{"page_id", "interior"}, {"tab_id", "t-2"}})},
        {Case<shop_fbs::GetGiftPageRequest>([](B& b) { return shop_fbs::CreateGetGiftPageRequest(b, 0); }),
         Member("GetGiftPageRequest", Json::object())},
        {Case<shop_fbs::GetCurrencyShopRequest>([](B& b) {
             // An amount of 0 is the default and left out, so the gold entry decodes to its type
             // alone.
             const auto gold = fbs::item::CreateCurrencyCost(b, 0, fbs::item::CurrencyType::Gold);
             const auto bubbles = fbs::item::CreateCurrencyCost(b, 0, fbs::item::CurrencyType::Bubbles);
             // Both costs are complete before the vector starts, and the vector before the
             // request, as FlatBuffers cannot build one inside another.
             return shop_fbs::CreateGetCurrencyShopRequest(b, b.CreateVector({gold, bubbles}));
         }),
         // Bubbles is CurrencyCost's default type, so it is left out.
         Member("GetCurrencyShopRequest", {{"currencies", Json::array({{{"type", "Gold"}}, Json::object()})}})},
        {Case<shop_fbs::GetItemDetailsRequest>(
             [](B& b) { return shop_fbs::CreateGetItemDetailsRequest(b, Top(b)); }),
         Member("GetItemDetailsRequest", {{"item", kTop}})},
        {Case<shop_fbs::BuyItemRequest>([](B& b) { return shop_fbs::CreateBuyItemRequest(b, Top(b)); }),
         Member("BuyItemRequest", {{"item", kTop}})},
        {Case<shop_fbs::SellItemsRequest>([](B& b) {
             // Two items with different ids, so the comparison also fixes their order.
             const auto items = b.CreateVector({Top(b), Top(b, "bar-1")});
             return shop_fbs::CreateSellItemsRequest(b, items);
         }),
         Member("SellItemsRequest",
                {{"items", Json::array({kTop, {{"id", "bar-1"}, {"type", "Clothing"}, {"amount", 1}}})}})},
        {Case<shop_fbs::GetItemCollectionRequest>(
             [](B& b) { return shop_fbs::CreateGetItemCollectionRequestDirect(b, "ic-9"); }),
         Member("GetItemCollectionRequest", {{"id", "ic-9"}})},
        {Case<shop_fbs::GetTokenShopRequest>([](B& b) { return shop_fbs::CreateGetTokenShopRequest(b); }),
         Member("GetTokenShopRequest", Json::object())},
        {Case<shop_fbs::GetShopFeaturesRequest>([](B& b) { return shop_fbs::CreateGetShopFeaturesRequest(b); }),
         Member("GetShopFeaturesRequest", Json::object())},
    };
    // The writer runs only here, so a request's building, wrapping and decoding all happen as its
    // own row is compared.
    for (const auto& [write, expected] : cases)
        EXPECT_EQ(write(), expected);
}

// Each builder lacks one required field, and the build itself must fail, before anything could be
// sent. Where a request has other fields, some of them are given, to show that they do not make up
// for the missing one.
TEST(CatalogueRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"tab without its page", [](B& b) { shop_fbs::CreateGetShopItemTabRequest(b, 0, b.CreateString("t-1")); }},
        {"tab without its id", [](B& b) { shop_fbs::CreateGetShopItemTabRequest(b, b.CreateString("gacha")); }},
        {"currency shop without currencies", [](B& b) { shop_fbs::CreateGetCurrencyShopRequest(b); }},
        {"item details without the item", [](B& b) { shop_fbs::CreateGetItemDetailsRequest(b); }},
        {"search without a query", [](B& b) { shop_fbs::CreateSearchItemsRequest(b, 0, 2); }},
        {"collection without its id", [](B& b) { shop_fbs::CreateGetItemCollectionRequest(b); }},
        {"offer without its collection", [](B& b) { shop_fbs::CreateBuyItemCollectionOfferRequestV2(b, 0, 1, 1, 1); }},
        {"purchase without the item", [](B& b) { shop_fbs::CreateBuyItemRequest(b); }},
        {"sale without items", [](B& b) { shop_fbs::CreateSellItemsRequest(b); }},
        {"cart line without its item",
         [](B& b) {
             // The price is written, so the missing item is the only reason left for the refusal.
             const auto price = fbs::item::CreateCurrencyCost(b, 50, fbs::item::CurrencyType::Gold);
             CatalogueRequests::ClosetShopItem(b, 0, price, false, false, "");
         }},
        {"cart line without its price",
         [](B& b) { CatalogueRequests::ClosetShopItem(b, Top(b), 0, true, false, "g-1"); }},
    };
    for (const auto& [name, build] : missing) {
        // A new builder for each case, so that a build cut short by the exception cannot affect
        // the next one.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
}

// Writes a single cart line as the root of its own buffer and decodes it with the models' schema,
// since the line is a model and not a member of the shop's union. The item and the price stay the
// same, so only the three arguments change the result.
Json WrittenCartLine(bool isNFI, bool isMarketplace, const char* grab) {
    B b;
    // The item and the price have to be complete before the line that refers to them is started.
    const auto item = Top(b);
    const auto price = fbs::item::CreateCurrencyCost(b, 50, fbs::item::CurrencyType::Gold);
    b.Finish(CatalogueRequests::ClosetShopItem(b, item, price, isNFI, isMarketplace, grab));
    return test::DecodeWithFlatc(std::span(b.GetBufferPointer(), b.GetSize()), "Models", "fbs.shop.ClosetShopItem");
}

// The first line has both flags off and an empty grab id, and none of the three reaches the wire:
// the flags are at their default, and the empty id is treated as no id. The second line sets all
// three and must carry them.
TEST(CatalogueRequestTest, CartLinesCarryFlagsAndGrabOnlyWhenSet) {
    const Json price = {{"amount", 50}, {"type", "Gold"}};
    EXPECT_EQ(WrittenCartLine(false, false, ""), (Json{{"item", kTop}, {"price", price}}));
    EXPECT_EQ(WrittenCartLine(true, true, "g-4"), (Json{{"item", kTop},
                                                        {"price", price},
                                                        {"is_nfi", true},
                                                        {"is_marketplace", true},
                                                        {"available_in_grab_id", "g-4"}}));
}

// ---- Catalogue readers ----------------------------------------------------------

class CatalogueReadTest : public ::testing::Test {
protected:
    // Loads and verifies a recorded answer and returns its content. The bytes and the verified
    // buffer are kept in the test object, so the reference and what is read through it can be used
    // until the test ends, even when several answers are open at once.
    const shop_fbs::ServerContent& Open(const char* fixture) {
        // Adding an answer may move the earlier byte vectors, but a moved vector keeps its
        // storage, so the bytes of answers opened before stay where they are.
        _bytes.push_back(test::LoadFixture(std::string(fixture) + ".bin"));
        _contents.push_back(VerifiedBuffer<shop_fbs::ServerContent>::Open(_bytes.back(), "Shop content"));
        return *_contents.back().Root();
    }

private:
    // Declared before the verified buffers and therefore destroyed after them, so the bytes
    // outlast the buffers opened over them.
    std::vector<std::vector<uint8_t>> _bytes;
    // One entry for each call of Open, in step with the byte vectors above.
    std::vector<VerifiedBuffer<shop_fbs::ServerContent>> _contents;
};

// Item gives callers a reference, so an answer without an item cannot be expressed and is refused.
// The message names the response, which tells the two kinds of answer apart.
TEST_F(CatalogueReadTest, ItemDetailsAndPurchasesHandOverTheirItemAndFailNamingItWhenAbsent) {
    const auto& details = *Open("shop_item_details").content_as_GetItemDetailsResponse();
    EXPECT_EQ(CatalogueAnswers::Item(details).id()->str(), "top-1");
    ASSERT_EQ(details.available_in_grabs()->size(), 2u);
    EXPECT_EQ(details.available_in_grabs()->Get(0)->str(), "g-1");
    // The details of a container are optional, and an absent table reads as null without any
    // refusal.
    EXPECT_EQ(details.container_details(), nullptr);
    EXPECT_EQ(CatalogueAnswers::Item(*Open("shop_buy_item").content_as_BuyItemResponse()).amount(), 1);

    // The reads are wrapped in lambdas so that they run inside the try block below and not while
    // this table is being built.
    const std::pair<std::function<void()>, const char*> absent[] = {
        {[&] { CatalogueAnswers::Item(*Open("shop_item_details_no_item").content_as_GetItemDetailsResponse()); },
         "GetItemDetailsResponse has no Item."},
        {[&] { CatalogueAnswers::Item(*Open("shop_buy_item_no_item").content_as_BuyItemResponse()); },
         "BuyItemResponse has no Item."},
    };
    for (const auto& [read, text] : absent) {
        try {
            read();
            // Reached only if the read did not throw. Recording a failure throws nothing, so the
            // catch below does not swallow it.
            ADD_FAILURE() << text;
        } catch (const ProtocolException& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
    // A purchase that may yield nothing sees the absence itself.
    EXPECT_EQ(Open("shop_buy_item_no_item").content_as_BuyItemResponse()->item(), nullptr);
}

TEST_F(CatalogueReadTest, AbsentFieldsReadAsTheProtocolsDefaults) {
    // A page answer without its page has no page, whatever tabs it lists.
    const auto& page = *Open("shop_page_no_page").content_as_GetShopPageResponse();
    // The tabs are still readable without a page, so callers have to test the page itself and
    // cannot infer it from the tabs.
    EXPECT_EQ(page.page(), nullptr);
    EXPECT_EQ(page.tabs()->size(), 1u);

    const auto& successOnly = *Open("shop_offer_success_only").content_as_BuyItemCollectionOfferResponseV2();
    EXPECT_EQ(successOnly.code(), shop_fbs::BuyItemCollectionOfferCodeType::Success);
    ASSERT_NE(successOnly.success(), nullptr);
    EXPECT_EQ(successOnly.success()->rewards()->size(), 1u);
    // A success need not bring a wallet, so the wallet has to be checked even where the rewards
    // are present.
    EXPECT_EQ(successOnly.success()->wallet(), nullptr);
    const auto& soldOut = *Open("shop_offer_sold_out").content_as_BuyItemCollectionOfferResponseV2();
    EXPECT_EQ(soldOut.code(), shop_fbs::BuyItemCollectionOfferCodeType::SoldOut);
    // The success table can come with a refusal as well: this offer is sold out and still reports
    // a wallet with 40 gold. The code and not the table says whether the purchase went through.
    ASSERT_NE(soldOut.success(), nullptr);
    EXPECT_EQ(soldOut.success()->wallet()->gold(), 40u);

    // Switches left out are off; without its table there is no marketplace
    // configuration.
    const auto& bare = *Open("shop_features_no_marketplace").content_as_GetShopFeaturesResponse();
    EXPECT_TRUE(bare.lucky_wheel_enabled());
    // Joined with or, so a single switch reading as on fails the line.
    EXPECT_FALSE(bare.daily_videos_enabled() || bare.video_ads_enabled() || bare.offer_walls_enabled());
    // An absent address is a null pointer and not an empty string, unlike the switches, which have
    // a default to fall back on.
    EXPECT_EQ(bare.concepts_url(), nullptr);
    EXPECT_EQ(bare.ideas_url()->str(), "quillmar://ideas");
    EXPECT_EQ(bare.marketplace(), nullptr);
    const auto& features = *Open("shop_features").content_as_GetShopFeaturesResponse();
    // The four switches stand the other way round from the answer above, so each one is seen both
    // on and off.
    EXPECT_FALSE(features.lucky_wheel_enabled());
    EXPECT_TRUE(features.daily_videos_enabled() && features.video_ads_enabled() && features.offer_walls_enabled());
    ASSERT_NE(features.marketplace(), nullptr);
    EXPECT_EQ(features.marketplace()->tax_pct(), 10);

    // Only the id is on the wire, so the four numbers read as 0. The second fixture sets them to
    // four different values, so two fields swapped in the reader would be noticed.
    EXPECT_EQ(CatalogueAnswers::Read(*Open("shop_stock_update_id_only").content_as_ItemCollectionStockUpdateEvent()),
              (ItemCollectionStockUpdate{"ic-1", 0, 0, 0, 0}));
    EXPECT_EQ(CatalogueAnswers::Read(*Open("shop_stock_update").content_as_ItemCollectionStockUpdateEvent()),
              (ItemCollectionStockUpdate{"ic-1", 2, 3, 7, 70}));
    // The event is the root here and has no field at all, not even its id, and it must read like a
    // default-constructed update. The loaded bytes are a temporary, but they live until the whole
    // expression ends, which is long enough for the read.
    EXPECT_EQ(CatalogueAnswers::Read(*flatbuffers::GetRoot<shop_fbs::ItemCollectionStockUpdateEvent>(
                  test::LoadFixture("model_no_fields.bin").data())),
              ItemCollectionStockUpdate{});
}

// A server cart line lacking its item or price still verifies: its reader,
// not the verifier, refuses it.
TEST_F(CatalogueReadTest, ServerCartLinesWithoutItemOrPriceStillVerify) {
    // The line is the root of its own buffer and is opened directly, so this shows what the
    // verifier accepts and not what a reader makes of it.
    const auto bytes = test::LoadFixture("shop_closet_line_no_price.bin");
    const auto line = VerifiedBuffer<fbs::shop::ClosetShopItem>::Open(bytes, "cart line");
    EXPECT_EQ(line->item()->id()->str(), "top-1");
    // The missing price is simply null. The writers refuse such a line, but for one from the
    // server the check falls to whoever reads it.
    EXPECT_EQ(line->price(), nullptr);
}

}  // namespace
}  // namespace ql
