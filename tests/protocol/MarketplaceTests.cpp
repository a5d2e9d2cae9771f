/*
 * Pins down how shop requests are written, how shop answers are read and how marketplace prices
 * are judged. Request tests pass through Written, which builds, wraps, reopens and decodes a
 * request, and compare the JSON with what Member expects. Answer tests load a fixture, pick its
 * union member and hand it to the message helpers. The pointers and string views they return lead
 * into bytes the fixture owns, so the fixture has to outlive them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/ProtocolException.h"
#include "protocol/VerifiedBuffer.h"
#include "protocol/shop/LuckyWheelMessages.h"
#include "protocol/shop/MarketplaceMessages.h"
#include "protocol/shop/MarketplaceRules.h"
#include "protocol/shop/ShopService.h"

namespace ql::shop {
namespace {

using fbs::item::ItemRarity;
using fbs::networking::socket::ClientServiceType;
using Json = nlohmann::json;
using B = flatbuffers::FlatBufferBuilder;
namespace hud = fbs::shop::hud_head;
using std::chrono::seconds;
using std::chrono::system_clock;

// Owns a fixture's bytes and reads them in place. The root is looked up from the vector on each
// access rather than stored, so it follows the bytes if the object is copied or moved.
template <class T>
struct Fixture {
    explicit Fixture(const std::string& name) : bytes(test::LoadFixture(name + ".bin")) {
        flatbuffers::Verifier verifier(bytes.data(), bytes.size());
        // The null argument means that no file identifier is demanded. EXPECT is used because
        // gtest's ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr)) << name;
    }
    const T* operator->() const { return flatbuffers::GetRoot<T>(bytes.data()); }
    const T& operator*() const { return *flatbuffers::GetRoot<T>(bytes.data()); }
    std::vector<uint8_t> bytes;
};

// A shop answer's member, read from a fixture of the shop's ServerContent.
template <class T>
struct Answer {
    explicit Answer(const std::string& name) : content(name) {
        // Yields null when the union's tag names a different member, which the next line reports
        // together with the fixture's name.
        member = content->template content_as<T>();
        EXPECT_NE(member, nullptr) << name << " holds another member";
    }
    const T* operator->() const { return member; }
    const T& operator*() const { return *member; }
    // The member pointer leads into these bytes, so an Answer is meant to be used where it was
    // built: a copy would still point into the first one's content.
    Fixture<shop_fbs::ServerContent> content;
    const T* member = nullptr;
};

// ---- The marketplace's rules ---------------------------------------------

TEST(MarketplaceRulesTest, TheFirstEntryOfARarityWinsAndOnlyGoldLimits) {
    const Fixture<hud::MarketplaceHudFeatureV2> configuration("marketplace_configuration");
    const std::tuple<const char*, ItemRarity, GoldPriceLimits> cases[] = {
        // The second Rare entry (1 to 2) is never read.
        {"first of two entries", ItemRarity::Rare, {50, 5000}},
        // Its entry has no limits and does not fall back to the defaults.
        {"entry without limits", ItemRarity::Epic, {std::nullopt, std::nullopt}},
        // A bubbles minimum limits nothing; of two gold maximums the first.
        {"non-gold minimum", ItemRarity::Uncommon, {std::nullopt, 300}},
        // An entry without a rarity governs rarity None.
        {"entry without a rarity", ItemRarity::None, {5, std::nullopt}},
        // No entry: the defaults, past their bubbles maximum.
        {"defaults", ItemRarity::Legendary, {10, 1000}},
        {"defaults for a rarity the client does not know", static_cast<ItemRarity>(42), {10, 1000}},
    };
    for (const auto& [name, rarity, limits] : cases)
        EXPECT_EQ(MarketplaceRules::GoldLimitsFor(&*configuration, rarity), limits) << name;
    EXPECT_EQ(MarketplaceRules::TaxPercentage(&*configuration), 10);
}

TEST(MarketplaceRulesTest, AbsentConfigurationAndLimitsLimitNothingAndTaxNothing) {
    const Fixture<hud::MarketplaceHudFeatureV2> bare("marketplace_configuration_bare");
    // Both bounds start out empty, which stands for no limit on either side.
    const GoldPriceLimits none;
    EXPECT_EQ(MarketplaceRules::GoldLimitsFor(&*bare, ItemRarity::Rare), none);
    // This configuration does have default constraints, only with nothing in them, so the pointer
    // is set while the limits are empty. With a null configuration, below, the pointer is null as
    // well.
    EXPECT_NE(MarketplaceRules::ConstraintsFor(&*bare, ItemRarity::Rare), nullptr) << "the empty defaults apply";
    EXPECT_EQ(MarketplaceRules::TaxPercentage(&*bare), 0);
    EXPECT_EQ(MarketplaceRules::ConstraintsFor(nullptr, ItemRarity::Rare), nullptr);
    EXPECT_EQ(MarketplaceRules::GoldLimitsFor(nullptr, ItemRarity::Rare), none);
    EXPECT_EQ(MarketplaceRules::TaxPercentage(nullptr), 0);
}

TEST(MarketplaceRulesTest, PricesWithinTheLimitsAreValid) {
    // Both bounds are inclusive: 49 fails and 50 passes, 5000 passes and 5001 fails.
    const GoldPriceLimits limits{50, 5000};
    EXPECT_FALSE(MarketplaceRules::IsValidGoldPrice(limits, 49));
    EXPECT_TRUE(MarketplaceRules::IsValidGoldPrice(limits, 50));
    EXPECT_TRUE(MarketplaceRules::IsValidGoldPrice(limits, 5000));
    EXPECT_FALSE(MarketplaceRules::IsValidGoldPrice(limits, 5001));
    // An empty bound leaves its side open, so with only a maximum of 300 a price of 1 is accepted;
    // with neither bound even a million is.
    EXPECT_TRUE(MarketplaceRules::IsValidGoldPrice({std::nullopt, 300}, 1));
    EXPECT_FALSE(MarketplaceRules::IsValidGoldPrice({std::nullopt, 300}, 301));
    EXPECT_TRUE(MarketplaceRules::IsValidGoldPrice({}, 1'000'000));
}

TEST(MarketplaceRulesTest, TheAmountAfterTaxIsFlooredInSinglePrecision) {
    // Each row is tax percentage, price and expected amount. A 5% tax on 1 leaves 0.95, which
    // floors to 0. A tax above 100% would give a negative amount, such as -5 for 101% of 500, and
    // is held at 0. In the last row the price becomes 16,777,216 as a float, and 0.97f times that
    // is exactly 16,273,900.
    const std::tuple<uint8_t, int32_t, int32_t> cases[] = {
        {10, 105, 94},  // 0.9f * 105 is just under 94.5
        {10, 100, 90},
        // Where single precision and the order of the steps show: 0.84f * 75
        // falls just short of 63, and 0.82f * 150 reaches 123 where double
        // falls short of it.
        {16, 75, 62},
        {18, 150, 123},
        {0, 123, 123},
        {100, 500, 0},
        {5, 1, 0},
        {101, 500, 0},
        {255, 500, 0},
        {3, 16'777'217, 16'273'900},  // above 2^24 the price itself loses its last bit
    };
    for (const auto& [tax, price, shown] : cases)
        EXPECT_EQ(MarketplaceRules::AmountAfterTax(tax, price), shown) << int(tax) << "% of " << price;
}

// ---- Marketplace requests ------------------------------------------------

// Wraps a request as the session would and decodes the content with flatc.
template <class Request>
Json Written(const std::function<flatbuffers::Offset<Request>(B&)>& write) {
    auto builder = FlatBufferBuilderPool::Get();
    // The offset is a position inside this builder, so the request must be written and wrapped
    // with the same one.
    const auto offset = write(*builder);
    // Wrapping takes over the builder, so nothing may be written to it afterwards.
    const ClientRequest request = WrapShopRequest(std::move(builder), offset);
    EXPECT_EQ(request.ClientServiceType, ClientServiceType::Shop);
    // The opened message may refer to request.Payload, which stays alive until the function
    // returns.
    const auto message = VerifiedBuffer<fbs::networking::socket::ClientMessage>::Open(request.Payload, "message");
    // The payload is a FlatBuffer of its own inside the envelope, so it is decoded separately
    // under its own root type. Fields left off the wire are absent from the JSON, which is what
    // lets the tests tell an omitted field from a written one.
    return test::DecodeWithFlatc(std::span(message->payload()->data(), message->payload()->size()), "Shop",
                                 "fbs.networking.socket.shop.ClientContent");
}

// Builds the form a decoded union takes: one key naming the member, with its namespace joined by
// an underscore, and one holding its table.
Json Member(const char* type, Json content) {
    return {{"content_type", type}, {"content", std::move(content)}};
}

using Search = shop_fbs::marketplace::GetMarketplaceItemsRequest;

TEST(MarketplaceRequestTest, SearchesCarryTheNameAlwaysAndEachFilterOnlyWhenChosen) {
    const std::vector<ItemRarity> rare = {ItemRarity::Rare, ItemRarity::Mythical};
    const std::vector<fbs::item::ColorTag> red = {fbs::item::ColorTag::Red};
    const std::vector<fbs::clothing::ClothingType> hats = {fbs::clothing::ClothingType::Bag};
    std::vector<std::tuple<const char*, MarketplaceSearch, Json>> cases;
    // The name is written even when it is empty, while the other filters leave no trace.
    cases.push_back({"nothing chosen", MarketplaceSearch{}, {{"name", ""}}});

    MarketplaceSearch everything;
    everything.Name = "hat";
    everything.Rarities = rare;
    everything.ColorTags = red;
    everything.Page = 2;
    // This is a view of hats, so that vector has to live until the loop below has written the
    // request.
    everything.Clothes = std::span<const fbs::clothing::ClothingType>(hats);
    // A flag such as this becomes an empty table: its presence alone switches the filter on.
    everything.Emotes = true;
    everything.Pets = true;
    everything.ProfileBackgrounds = true;
    everything.SortBy = shop_fbs::marketplace::SortOption::HighestPriceFirst;
    everything.SearchAfter = "es-41";
    cases.push_back({"every filter", everything,
                     {{"name", "hat"}, {"rarity", {"Rare", "Mythical"}}, {"color_tag", {"Red"}}, {"page", 2},
                      {"clothes_filter", {{"subtypes", {"Bag"}}}}, {"emotes_filter", Json::object()},
                      {"pets_filter", Json::object()}, {"sort_by", "HighestPriceFirst"},
                      {"search_after", "es-41"}, {"profile_backgrounds_filter", Json::object()}}});

    MarketplaceSearch anyFurniture;
    // Two levels of optional are at work. The outer one is set, so the filter is written; the
    // inner one is empty, so its list of kinds is too. Leaving Furniture untouched would omit the
    // filter altogether.
    anyFurniture.Furniture = std::optional<fbs::furniture::FurnitureType>();
    cases.push_back({"furniture of any kind", anyFurniture,
                     {{"name", ""}, {"furniture_filter", {{"subtypes", Json::array()}}}}});
    MarketplaceSearch seating;
    // Assigning a kind sets both levels, and the list then holds that one kind.
    seating.Furniture = fbs::furniture::FurnitureType::Seating;
    cases.push_back({"one furniture kind", seating, {{"name", ""}, {"furniture_filter", {{"subtypes", {"Seating"}}}}}});

    for (const auto& [name, search, content] : cases) {
        // An ordinary reference for the lambda to capture, as not all compilers accept a
        // structured binding there.
        const auto& s = search;
        EXPECT_EQ(Written<Search>([&s](B& b) { return MarketplaceMessages::Search(b, s); }),
                  Member("marketplace_GetMarketplaceItemsRequest", content))
            << name;
    }
}

TEST(MarketplaceRequestTest, PricesGoOutOnlyWhenGiven) {
    const auto json = Written<Search>([](B& b) {
        MarketplaceSearch search;
        // The price is an offset into b, so it has to be created in the builder that writes the
        // search, and before the search's table is begun, because FlatBuffers does not allow
        // nesting.
        search.MinPrice = fbs::item::CreateCurrencyCost(b, 10, fbs::item::CurrencyType::Gold);
        return MarketplaceMessages::Search(b, search);
    });
    EXPECT_EQ(json, Member("marketplace_GetMarketplaceItemsRequest",
                           {{"name", ""}, {"min_price", {{"amount", 10}, {"type", "Gold"}}}}));
}

TEST(MarketplaceRequestTest, TheFirstPageHasNoCursorAndTheNextSendsBackLastEsIndex) {
    const Answer<shop_fbs::marketplace::GetMarketplaceItemsResponse> page("shop_marketplace_page");
    ASSERT_TRUE(page->has_more());
    MarketplaceSearch first;
    first.Name = "hat";
    MarketplaceSearch next = first;
    // Pages count from zero. The first search leaves its page off the wire, so the second page is
    // number 1.
    next.Page = 1;
    // The cursor is a view into the page's bytes, so page must stay alive until next has been
    // written.
    next.SearchAfter = page->last_es_index()->string_view();
    EXPECT_EQ(Written<Search>([&](B& b) { return MarketplaceMessages::Search(b, first); }),
              Member("marketplace_GetMarketplaceItemsRequest", {{"name", "hat"}}));
    EXPECT_EQ(Written<Search>([&](B& b) { return MarketplaceMessages::Search(b, next); }),
              Member("marketplace_GetMarketplaceItemsRequest",
                     {{"name", "hat"}, {"page", 1}, {"search_after", "es-41"}}));
}

TEST(MarketplaceRequestTest, CollectingOneOrAllAndTheOtherRules) {
    using Collect = shop_fbs::marketplace::CollectListingsPaymentRequest;
    // A single payment is named by its id, and the all_uncollected flag stays off the wire.
    EXPECT_EQ(Written<Collect>([](B& b) { return MarketplaceMessages::CollectPayment(b, "l-3"); }),
              Member("marketplace_CollectListingsPaymentRequest", {{"listing_ids", {"l-3"}}}));
    // The id list is written although it is empty, because the field is required: the build
    // without it fails in RequiredFieldsLeftOutFailTheBuild even with the flag set.
    EXPECT_EQ(Written<Collect>([](B& b) { return MarketplaceMessages::CollectAllPayments(b); }),
              Member("marketplace_CollectListingsPaymentRequest",
                     {{"listing_ids", Json::array()}, {"all_uncollected", true}}));

    using Claim = shop_fbs::daily_videos::ClaimDailyVideoRewardRequest;
    EXPECT_EQ(Written<Claim>([](B& b) { return shop_fbs::daily_videos::CreateClaimDailyVideoRewardRequest(b, 2); }),
              Member("daily_videos_ClaimDailyVideoRewardRequest", {{"reward_index", 2}}));
    // The first entry's index is the default and stays off the wire.
    EXPECT_EQ(Written<Claim>([](B& b) { return shop_fbs::daily_videos::CreateClaimDailyVideoRewardRequest(b, 0); }),
              Member("daily_videos_ClaimDailyVideoRewardRequest", Json::object()));
}

TEST(MarketplaceRequestTest, RequiredFieldsLeftOutFailTheBuild) {
    namespace m = shop_fbs::marketplace;
    const auto item = [](B& b) { return fbs::item::CreateGameItemDirect(b, "hat-1"); };
    const auto price = [](B& b) { return fbs::item::CreateCurrencyCost(b, 10, fbs::item::CurrencyType::Gold); };
    // Where a request needs two fields, the other one is supplied, so the exception can come only
    // from the field named in the row. An offset of 0 means that the field is left out.
    const std::pair<const char*, std::function<void(B&)>> missing[] = {
        {"search without a name", [](B& b) { m::CreateGetMarketplaceItemsRequest(b); }},
        {"listings without an item", [](B& b) { m::CreateGetListingsRequest(b); }},
        {"metadata without an item", [](B& b) { m::CreateGetListingMetadataRequest(b); }},
        {"listing without an item", [&](B& b) { m::CreateCreateListingRequest(b, 0, price(b)); }},
        {"listing without a price", [&](B& b) { m::CreateCreateListingRequest(b, item(b)); }},
        {"collect without ids", [](B& b) { m::CreateCollectListingsPaymentRequest(b, 0, true); }},
        {"purchase without a listing", [](B& b) { m::CreateBuyListingRequest(b); }},
        {"removal without a listing", [](B& b) { m::CreateRemoveListingRequest(b); }},
        {"new items without a grab", [](B& b) { m::CreateGetNewlyAvailableItemsRequest(b); }},
    };
    for (const auto& [name, build] : missing) {
        // A new builder for each case, because the exception leaves the previous one with a
        // half-finished table.
        B b;
        EXPECT_THROW(build(b), FlatBufferCheckException) << name;
    }
    // These two requests have no required fields, so building them empty must succeed.
    B b;
    EXPECT_NO_THROW(m::CreateGetMyListingsRequest(b));
    EXPECT_NO_THROW(m::CreateGetHotItemsRequest(b));
}

// ---- Marketplace answers -------------------------------------------------

TEST(MarketplaceAnswerTest, SaleTimesTellUnsoldFromSoldAtTheEpoch) {
    const Answer<shop_fbs::marketplace::GetMyListingsResponse> page("shop_my_listings");
    const auto* listings = page->listings();
    // Stops the test here on a wrong count, since the Get calls below would otherwise run past the
    // end.
    ASSERT_EQ(listings->size(), 4u);
    using fbs::shop::MyListingStatus;
    // A sale time of 0 that is present means sold at the epoch, and only an absent one means
    // unsold. Testing the number against zero would mix up this listing and the next.
    EXPECT_EQ(MarketplaceMessages::SoldAt(*listings->Get(0)), std::chrono::sys_seconds(seconds(0)));
    EXPECT_EQ(listings->Get(0)->status(), MyListingStatus::Collected);
    EXPECT_EQ(MarketplaceMessages::SoldAt(*listings->Get(1)), std::nullopt);
    EXPECT_EQ(listings->Get(1)->expires_at(), 1767000000);
    EXPECT_EQ(MarketplaceMessages::SoldAt(*listings->Get(2)), std::chrono::sys_seconds(seconds(1766000000)));
    EXPECT_EQ(listings->Get(3)->status(), MyListingStatus::Unknown);
    EXPECT_EQ(MarketplaceMessages::SoldAt(*listings->Get(3)), std::nullopt);
    // Without its sum the uncollected total is 0 gold.
    EXPECT_EQ(MarketplaceMessages::UncollectedSum(*page), (Cost{fbs::item::CurrencyType::Gold, 0, {}}));
    // The count is a field of its own and still says 1 although the sum is missing.
    EXPECT_EQ(page->uncollected_listings_count(), 1u);
}

TEST(MarketplaceAnswerTest, PurchasesCostWhatTheResultSaysOrNothingWithoutOne) {
    const Answer<shop_fbs::marketplace::BuyListingResponse> bought("shop_buy_listing");
    const Answer<shop_fbs::marketplace::BuyListingResponse> noCost("shop_buy_listing_no_cost");
    const Answer<shop_fbs::marketplace::BuyListingResponse> none("shop_buy_listing_none");
    // The three answers differ in what they lack. A result with a cost gives that cost, a result
    // without one gives 0 gold, and no result at all gives an empty optional, so a free purchase
    // stays distinct from none.
    EXPECT_EQ(MarketplaceMessages::PricePaid(*bought), (Cost{fbs::item::CurrencyType::Gold, 120, {}}));
    EXPECT_EQ(MarketplaceMessages::PricePaid(*noCost), (Cost{fbs::item::CurrencyType::Gold, 0, {}}));
    EXPECT_EQ(MarketplaceMessages::PricePaid(*none), std::nullopt);
}

TEST(MarketplaceAnswerTest, OnlyTheFirstFloorAndAveragePriceCount) {
    const Answer<shop_fbs::marketplace::GetListingMetadataResponse> metadata("shop_listing_metadata");
    // A missing price is reported as a null pointer, so this has to stop the test before amount()
    // is called on it.
    ASSERT_NE(MarketplaceMessages::FloorPrice(*metadata), nullptr);
    EXPECT_EQ(MarketplaceMessages::FloorPrice(*metadata)->amount(), 40);
    EXPECT_EQ(MarketplaceMessages::AveragePrice(*metadata), nullptr);
}

TEST(MarketplaceAnswerTest, NewlyAvailableItemsWithoutTheirGrabAreRefused) {
    const Answer<shop_fbs::marketplace::GetNewlyAvailableItemsResponse> full("shop_newly_available");
    // The helper returns a reference and so has no way to signal absence, which is why the second
    // half expects an exception. An optional field such as the banner, in contrast, just reads as
    // null.
    const auto& gacha = MarketplaceMessages::NewlyAvailableGacha(*full);
    EXPECT_EQ(gacha.id()->str(), "grab-1");
    EXPECT_EQ(gacha.background_color()->b(), 30);
    EXPECT_EQ(gacha.banner_image_url(), nullptr);

    const Answer<shop_fbs::marketplace::GetNewlyAvailableItemsResponse> bare("shop_newly_available_no_gacha");
    try {
        MarketplaceMessages::NewlyAvailableGacha(*bare);
        FAIL() << "an answer without its grab was read";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.Message(), "GetNewlyAvailableItemsResponse has no Gacha.");
    }
}

// ---- Lucky wheel and daily videos ----------------------------------------

const system_clock::time_point kNow = system_clock::time_point(seconds(1'800'000'000));

TEST(LuckyWheelTest, CountdownsBecomeLocalTimesWhenRead) {
    const Answer<shop_fbs::lucky_wheel::GetLuckyWheelResponse> wheel("shop_lucky_wheel");
    // The server sends the seconds left, not a clock time, so the moment of reading is passed in
    // and added: 90 seconds become kNow + 90 s. A fixed kNow keeps the results exact.
    const auto next = LuckyWheelMessages::NextSpin(*wheel, kNow);
    EXPECT_EQ(next.At, kNow + seconds(90));
    EXPECT_EQ(next.Type, fbs::shop::LuckyWheelSpinType::FreeSpin);
    EXPECT_EQ(wheel->rewards()->size(), 3u);

    const Answer<shop_fbs::lucky_wheel::SpinLuckyWheelResponse> spin("shop_lucky_spin");
    // The answer to a spin carries its own countdown to the following one, read by the same rule:
    // 3600 gives an hour after kNow.
    const auto after = LuckyWheelMessages::NextSpin(*spin, kNow);
    EXPECT_EQ(after.At, kNow + seconds(3600));
    EXPECT_EQ(after.Type, fbs::shop::LuckyWheelSpinType::AdSpin);
    EXPECT_EQ(LuckyWheelMessages::WonReward(*spin).id()->str(), "gold");
    EXPECT_EQ(spin->won_reward_index(), 2);

    const Answer<shop_fbs::daily_videos::GetDailyVideoRewardResponse> videos("shop_daily_videos");
    EXPECT_EQ(LuckyWheelMessages::ResetsAt(*videos, kNow), kNow + seconds(7200));
    EXPECT_EQ(videos->rewards()->Get(1)->reward_type(), fbs::shop::DailyVideoRewardType::AdReward);
}

TEST(LuckyWheelTest, TheSpinsCountdownIsReadFromSlot3Only) {
    // A server that fills only the first countdown, slot 2, by hand: the
    // schema keeps the slot reserved.
    B b;
    // The reward must exist before StartTable, because FlatBuffers cannot build one table while
    // another is open.
    const auto reward = fbs::item::CreateGameItemDirect(b, "gold");
    const auto start = b.StartTable();
    b.AddOffset(shop_fbs::lucky_wheel::SpinLuckyWheelResponse::VT_WON_REWARD, reward);
    // The 8 is the vtable offset of slot 2: 4 bytes of header plus 2 bytes for each slot before
    // it. The 600 differs from the default 0, so the field really is written.
    b.AddElement<uint32_t>(8, 600, 0);
    const flatbuffers::Offset<shop_fbs::lucky_wheel::SpinLuckyWheelResponse> spin(b.EndTable(start));
    b.Finish(spin);
    const auto* read = flatbuffers::GetRoot<shop_fbs::lucky_wheel::SpinLuckyWheelResponse>(b.GetBufferPointer());
    // Slot 3 is absent and reads as 0, so the result is kNow itself; using slot 2 would give kNow
    // + 600 s.
    EXPECT_EQ(LuckyWheelMessages::NextSpin(*read, kNow).At, kNow) << "the next spin is allowed at once";
    // Slot 3 lies at 4 + 3 * 2 = 10. If the reserved slot were dropped from the schema, this field
    // would move to 8 and be read from the wrong place.
    EXPECT_EQ(shop_fbs::lucky_wheel::SpinLuckyWheelResponse::VT_NEXT_LUCKY_WHEEL_SPIN_IN_V2, 10);
}

TEST(LuckyWheelTest, ASpinWithoutItsPrizeIsRefused) {
    // The buffer itself verifies and holds the right member, so the refusal comes from WonReward,
    // whose message names both the answer and the field it lacks.
    const Answer<shop_fbs::lucky_wheel::SpinLuckyWheelResponse> spin("shop_lucky_spin_no_reward");
    try {
        LuckyWheelMessages::WonReward(*spin);
        FAIL() << "a spin without its prize was read";
    } catch (const ProtocolException& e) {
        EXPECT_EQ(e.Message(), "SpinLuckyWheelResponse has no WonReward.");
    }
}

}  // namespace
}  // namespace ql::shop
