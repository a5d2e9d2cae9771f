// Item collections as the shop answers them: read with the real descriptor
// cache, inventory and event backpack, on a fixed local clock, and once
// through the loopback main server and the session's shop dispatch.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "app/localization/Strings.h"
#include "base/Task.h"
#include "core/Signal.h"
#include "core/async/Async.h"
#include "engine/ScriptableObject.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/DescriptorManager.h"
#include "model/items/shop/ItemCollection.h"
#include "model/users/User.h"
#include "net/Session.h"
#include "net/SessionSend.h"
#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Models_generated.h"
#include "protocol/Notification_generated.h"
#include "protocol/ServerMessage.h"
#include "protocol/Shop_generated.h"
#include "protocol/Socket_generated.h"
#include "protocol/shop/ShopService.h"
#include "social/events/BackpackManager.h"
#include "tests/model/inventory/InventoryFixture.h"
#include "tests/model/inventory/SignedInInventoryFixture.h"
#include "tests/support/MainServer.h"

namespace ql::Shop {
namespace {

using namespace std::chrono_literals;
namespace socket = fbs::networking::socket;
using B = flatbuffers::FlatBufferBuilder;
using Sale = fbs::shop::LimitedSaleType;
using Period = fbs::shop::MaxPurchasePeriod;

// Checks ItemCollection and its parts from two sources. Read parses a recorded fixture, while
// Build writes a table from a CollectionSpec, so a case states only the fields it is about; the
// spec structs and their Write helpers follow the nesting of collection, section, offer and limit.
// Both fixtures use BindEnglishAtNoon, which sets process-wide texts, language and clock, and
// UnbindEnglishAtNoon, which resets them. CollectionTest binds the modules directly, and
// CollectionSessionTest obtains a collection through a signed-in session. Gem tokens must reach
// the backpack before a collection that prices them is read.
const base::DateTime LocalNoon(2026, 3, 14, 12, 0, 0, base::DateTimeKind::Local);

// The user clock is set from the address of a function, so the constant is wrapped in one.
// Returning the same instant each time lets the expected start and end times be exact.
base::DateTime FixedNow() {
    return LocalNoon;
}

// Opened in binary mode, since text mode may translate line endings on some platforms and damage
// the buffer. A file that cannot be opened is reported by name and gives an empty vector.
std::vector<uint8_t> ReadShopFixture(const std::string& name) {
    std::ifstream in(std::string(QL_SHOP_FIXTURES_DIR) + "/" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Defaults to a limit with nothing allowed and nothing left. Cases usually fill the first three
// values in order, so {5, Period::Month, 2} reads as five a month with two left.
struct Limit {
    uint16_t perPeriod = 0;
    Period period = Period::Day;
    uint16_t remaining = 0;
    int64_t resetsAt = 0;
};

// Serves two uses: as part of an offer, and as the root of a buffer of its own in the cases that
// test a limit alone.
flatbuffers::Offset<fbs::shop::MaxPurchasableConfiguration> WriteLimit(B& b, const Limit& limit) {
    return fbs::shop::CreateMaxPurchasableConfiguration(b, limit.perPeriod, limit.period, limit.remaining,
                                                        limit.resetsAt);
}

// One offer with only what a case sets.
struct OfferSpec {
    // The count is written even when the stock is unlimited. A row such as {7, true} therefore
    // carries the number 7 that the sum of limited stock has to ignore.
    uint32_t stock = 0;
    bool unlimited = false;
    // Absent means that no configuration is written at all, which is not the same as a limit with
    // zero purchases left.
    std::optional<Limit> limit;
    // A clothing reward that no descriptor describes, with this text.
    std::string uncachedReward;
};

// An empty string stands for a field left out: Build passes null for it, so the section reads as
// if that field had never been sent.
struct SectionSpec {
    std::string title;
    std::string description;
    std::string iconUrl;
    bool forCrew = false;
    std::vector<OfferSpec> offers;
};

// A default spec has no sale, no explanation and no sections, so Build({}) gives the smallest
// collection the cases use.
struct CollectionSpec {
    Sale sale = Sale::None;
    std::string explanation;
    std::vector<SectionSpec> sections;
};

flatbuffers::Offset<fbs::shop::ItemCollectionSectionOffer> WriteOffer(B& b, const OfferSpec& spec) {
    // Written before the offer's own builder is opened, because FlatBuffers cannot build one table
    // inside another that is still open. The same holds for the rewards vector below.
    const auto limit = spec.limit ? WriteLimit(b, *spec.limit)
                                  : flatbuffers::Offset<fbs::shop::MaxPurchasableConfiguration>();
    flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<fbs::item::GameItem>>> rewards;
    // Without this text the offer gets no rewards vector at all, not an empty one.
    if (!spec.uncachedReward.empty()) {
        const auto reward = fbs::item::CreateGameItemDirect(
            b, "hat-uncached", fbs::item::GameItemType::Clothing, 1, spec.uncachedReward.c_str());
        rewards = b.CreateVector(&reward, 1);
    }
    fbs::shop::ItemCollectionSectionOfferBuilder offer(b);
    offer.add_limited_stock_remaining(spec.stock);
    offer.add_unlimited_stock(spec.unlimited);
    // The null offset made above for a missing limit is never added; the condition mirrors the one
    // that created it.
    if (spec.limit)
        offer.add_max_purchasable_configuration(limit);
    if (!rewards.IsNull())
        offer.add_rewards(rewards);
    return offer.Finish();
}

// The buffer stays with the caller; the collection copies what it reads.
ItemCollection Build(const CollectionSpec& spec) {
    B b;
    std::vector<flatbuffers::Offset<fbs::shop::ItemCollectionSection>> sections;
    // Works from the inside out: the offers of a section, then the section, then the vector of
    // sections, and the collection table last, since each level needs the finished offsets of the
    // one below.
    for (const auto& section : spec.sections) {
        // Passed on by pointer even when empty, so a section without offers carries an empty
        // vector and not a missing one.
        std::vector<flatbuffers::Offset<fbs::shop::ItemCollectionSectionOffer>> offers;
        for (const auto& offer : section.offers)
            offers.push_back(WriteOffer(b, offer));
        sections.push_back(fbs::shop::CreateItemCollectionSectionDirect(
            b, section.description.empty() ? nullptr : section.description.c_str(), &offers,
            section.iconUrl.empty() ? nullptr : section.iconUrl.c_str(), section.forCrew,
            section.title.empty() ? nullptr : section.title.c_str()));
    }
    const auto sectionVector = b.CreateVector(sections);
    // A null offset marks the empty explanation, and the check further down then leaves the field
    // out.
    const auto explanation = spec.explanation.empty() ? flatbuffers::Offset<flatbuffers::String>()
                                                      : b.CreateString(spec.explanation);
    const auto id = b.CreateString("ic-built");
    fbs::shop::ItemCollectionBuilder collection(b);
    collection.add_id(id);
    collection.add_sections(sectionVector);
    if (!explanation.IsNull())
        collection.add_explanation(explanation);
    collection.add_limited_sale(spec.sale);
    b.Finish(collection.Finish());
    return ItemCollection(*flatbuffers::GetRoot<fbs::shop::ItemCollection>(b.GetBufferPointer()));
}

// Wraps the offer in an otherwise empty section and collection, because offers are read as part of
// a collection. The temporary collection is gone when this returns; the returned pointer shares
// the offer and keeps it alive.
OfferPtr BuildOffer(const OfferSpec& spec) {
    return Build({Sale::None, "", {{"", "", "", false, {spec}}}}).Sections()[0].Offers()[0];
}

// A cost as plain values, so that expected prices can be written in tables and compared whole.
struct Price {
    CurrencyType type;
    int32_t amount;
    std::optional<std::string> customId;
    bool operator==(const Price&) const = default;
};

// A null cost becomes an empty optional, which lets a case expect "no price" without touching the
// pointer.
std::optional<Price> PriceOf(const ItemCollectionSectionOffer::CostPtr& cost) {
    if (!cost)
        return std::nullopt;
    return Price{cost->Type(), cost->Amount(), cost->CustomCurrencyId()};
}

// The built-in English texts and a local clock fixed at noon.
std::shared_ptr<LocalizationManager> BindEnglishAtNoon() {
    // The clock, the database and the language are all in place before the manager is created and
    // bound, because binding is what loads the texts for them.
    User::SetClock(&FixedNow);
    LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
    Settings::SetLanguage("en");
    auto localization = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    // Waits for the binding to finish, so the texts are there when the caller goes on.
    localization->BindAsync(nullptr).Result();
    return localization;
}

// Puts back what BindEnglishAtNoon changed. The database, language and clock are static, so later
// tests in the same process would otherwise run with English texts at a frozen noon.
void UnbindEnglishAtNoon(LocalizationManager& localization) {
    localization.Unbind();
    LocalizationManager::SetDatabase(nullptr);
    Settings::SetLanguage(std::nullopt);
    User::SetClock(nullptr);
}

// The descriptor modules, the inventory and its backpack, the built-in
// English texts and a local clock fixed at noon.
class CollectionTest : public test::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        _localization = BindEnglishAtNoon();
    }

    // Undoes the set-up in reverse order: the texts and the clock first, then the inventory
    // underneath.
    void TearDown() override {
        UnbindEnglishAtNoon(*_localization);
        InventoryTest::TearDown();
    }

    void BindAll() {
        // The inventory is bound only once the descriptor modules have been bound; if they fail,
        // this helper stops before it.
        ASSERT_TRUE(BindModules());
        BindInventory();
    }

    ItemCollection Read(const std::string& fixture) {
        // Kept in a member because the table pointer taken below looks into these bytes. The next
        // Read replaces them, which does not disturb earlier collections, as they hold copies.
        _answer = ReadShopFixture(fixture);
        const auto* content = flatbuffers::GetRoot<socket::shop::ServerContent>(_answer.data());
        return ItemCollection(*content->content_as_GetItemCollectionResponse()->ic());
    }

    // Four gem tokens as a reward: the backpack holds them, with their price.
    void ReceiveGemTokens() {
        // Held by a shared pointer, since the view below needs an owner for the bytes as well as a
        // pointer to the table inside them.
        auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadShopFixture("collections_gem_reward"));
        const auto* content = flatbuffers::GetRoot<socket::notification::ServerContent>(bytes->data());
        ServerMessage<socket::notification::InventoryChangeEventV2> message;
        message.Content = TableView<socket::notification::InventoryChangeEventV2>(
            bytes, content->content_as_InventoryChangeEventV2());
        // Dispatched straight to the signal's listeners, without a server. The inventory and
        // backpack must be bound already, so cases call BindAll first.
        Signal<>::Dispatch(message);
    }

    std::shared_ptr<LocalizationManager> _localization;
    std::vector<uint8_t> _answer;
};

TEST_F(CollectionTest, ReadsTheCollectionWithItsSectionsAndOffersInWireOrder) {
    BindAll();
    const ItemCollection collection = Read("collections_spring");

    EXPECT_EQ(collection.Id(), "ic-spring");
    EXPECT_EQ(collection.Title(), "Spring sale");
    EXPECT_EQ(collection.BannerImageUrl(), "https://cdn.example/spring/banner.png");
    EXPECT_EQ(collection.Badges(), (std::vector<ShopBadge>{ShopBadge::Sale, ShopBadge::New}));
    EXPECT_TRUE(collection.HasBadge(ShopBadge::New));
    EXPECT_FALSE(collection.HasBadge(ShopBadge::Event));
    // Times follow the fixed clock: 600 seconds before noon is 11:50, and the 7200 seconds below
    // put the end at 14:00.
    EXPECT_EQ(collection.StartTime(), LocalNoon.AddSeconds(-600));
    EXPECT_TRUE(collection.HasExpiration());
    EXPECT_EQ(collection.ExpirationTime(), LocalNoon.AddSeconds(7200));
    EXPECT_EQ(collection.NumFreePurchases(), 2);
    EXPECT_EQ(collection.BackgroundColor(), engine::Color(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(collection.PrimaryImageUrl(), "https://cdn.example/spring/primary.png");
    EXPECT_EQ(collection.SecondaryImageUrl(), "https://cdn.example/spring/secondary.png");
    EXPECT_EQ(collection.Explanation(), "Stock is limited: get yours today.");
    EXPECT_EQ(collection.SaleType(), Sale::LimitedStockItem);
    // Ends the case on a wrong count, as the two entries are read by index right after. The same
    // pattern guards the sections, offers and rewards further down.
    ASSERT_EQ(collection.WalletCurrencies().size(), 2u);
    EXPECT_EQ(collection.WalletCurrencies()[0].Type(), CurrencyType::Gold);
    EXPECT_EQ(collection.WalletCurrencies()[1].CustomCurrencyId(), "stars");

    ASSERT_EQ(collection.Sections().size(), 2u);
    // Compared by address: FirstSection points into the collection's own list and does not return
    // a copy, so the pointer is good only as long as the collection is.
    EXPECT_EQ(collection.FirstSection(), &collection.Sections()[0]);
    const auto& bundles = collection.Sections()[0];
    EXPECT_EQ(bundles.Title(), "Bundles");
    EXPECT_EQ(bundles.Description(), "Savings on whole sets");
    EXPECT_EQ(bundles.IconUrl(), "https://cdn.example/spring/bundles.png");
    EXPECT_FALSE(bundles.ForCrew());
    ASSERT_EQ(bundles.Offers().size(), 2u);
    ASSERT_EQ(collection.Sections()[1].Offers().size(), 5u);
    EXPECT_TRUE(collection.Sections()[1].ForCrew());

    const auto& starter = *bundles.Offers()[0];
    EXPECT_EQ(starter.Title(), "Starter pack");
    EXPECT_EQ(starter.Description(), "A scarf and a tee");
    EXPECT_EQ(PriceOf(starter.Cost()), (Price{CurrencyType::Gold, 100, std::nullopt}));
    EXPECT_EQ(starter.StrikeThroughAmount(), 150u);
    // Agrees with the two amounts: 50 off 150 is a third, which as a whole percentage is 33.
    EXPECT_EQ(starter.PctOff(), 33u);
    EXPECT_TRUE(starter.IsTradable());
    EXPECT_EQ(starter.ImageUrl(), "https://cdn.example/spring/starter.png");
    EXPECT_EQ(starter.LargeImageUrl(), "https://cdn.example/spring/starter-large.png");
    ASSERT_EQ(starter.Rewards().size(), 2u);
    EXPECT_EQ(starter.Rewards()[0].Id, "scarf-silk");
    EXPECT_EQ(starter.Rewards()[0].Rarity, ItemRarity::Rare);
    EXPECT_FALSE(starter.Rewards()[0].IsWon);
    EXPECT_EQ(starter.Rewards()[1].Id, "tee-plain");
    EXPECT_TRUE(starter.HasMultipleRewards());
    EXPECT_FALSE(starter.HasNoRewards());
    EXPECT_EQ(starter.LimitedStockRemaining(), 5u);
    EXPECT_EQ(starter.LimitedStockTotal(), 10u);
    EXPECT_FALSE(starter.IsUnlimitedStock());
    ASSERT_TRUE(starter.HasLimitedPurchasingPeriod());
    const auto& limit = *starter.MaxPurchasableConfiguration();
    EXPECT_EQ(limit.MaxPurchasablePerPeriod(), 5u);
    EXPECT_EQ(limit.Period(), Period::Month);
    EXPECT_EQ(limit.PurchasesRemaining(), 2u);
    EXPECT_EQ(limit.ResetsAt(), base::DateTime(2026, 1, 1, 0, 0, 0, base::DateTimeKind::Utc));
    // The offer answers with the count of its limit, so the two must agree.
    EXPECT_EQ(starter.PurchasesRemaining(), 2u);

    const auto& gold = *bundles.Offers()[1];
    EXPECT_TRUE(gold.IsUnlimitedStock());
    // The number 7 is kept although the stock is unlimited. Code that counts stock must therefore
    // look at the flag and not only at the number.
    EXPECT_EQ(gold.LimitedStockRemaining(), 7u);
    EXPECT_FALSE(gold.HasMultipleRewards());
}

TEST_F(CollectionTest, AnEmptyCollectionHasNoSectionsNoColourAndNoWallet) {
    BindAll();
    // Build still writes an id and an empty list of sections, so this covers the remaining fields
    // being absent.
    const ItemCollection collection = Build({});
    EXPECT_EQ(collection.FirstSection(), nullptr);
    EXPECT_TRUE(collection.Sections().empty());
    EXPECT_TRUE(collection.Badges().empty());
    // Having no badges does not count as having the badge None.
    EXPECT_FALSE(collection.HasBadge(ShopBadge::None));
    EXPECT_TRUE(collection.WalletCurrencies().empty());
    // A missing colour reads as fully transparent black.
    EXPECT_EQ(collection.BackgroundColor(), engine::Color(0, 0, 0, 0));
    // Without times in the answer both ends fall on the current clock reading. HasExpiration is
    // what tells a collection without an end from one that ends right now.
    EXPECT_EQ(collection.StartTime(), LocalNoon);
    EXPECT_EQ(collection.ExpirationTime(), LocalNoon);
    EXPECT_FALSE(collection.HasExpiration());
    EXPECT_EQ(collection.CalculatedLimitedStock(), 0u);
}

TEST_F(CollectionTest, LimitedStockSumsTheOffersWhoseStockIsLimited) {
    BindAll();
    // The spring collection adds up to 8: 5 from the starter pack and 3 from the crew section. The
    // 7 of the unlimited gold offer is left out.
    EXPECT_EQ(Read("collections_spring").CalculatedLimitedStock(), 8u);

    // Fits into 32 bits by itself, but two of them make 8,000,000,000. Wrapping would leave
    // 3,705,032,704; the expected result is the largest 32-bit value instead.
    constexpr uint32_t FourBillion = 4'000'000'000u;
    const struct {
        const char* name;
        // In the rows below, {5} is an offer with five in stock, {7, true} is one with unlimited
        // stock, and an empty pair of braces is a section without offers.
        std::vector<SectionSpec> sections;
        uint32_t expected;
    } cases[] = {
        {"5 limited, 7 unlimited, 3 limited",
         {{"", "", "", false, {{5}, {7, true}}}, {"", "", "", false, {{3}}}},
         8},
        {"sections without offers", {{}, {}}, 0},
        {"only unlimited", {{"", "", "", false, {{FourBillion, true}, {1}}}}, 1},
        {"more than 32 bits hold",
         {{"", "", "", false, {{FourBillion}}}, {"", "", "", false, {{FourBillion}}}},
         std::numeric_limits<uint32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Build({Sale::LimitedStockItem, "", c.sections}).CalculatedLimitedStock(), c.expected)
            << c.name;
}

TEST_F(CollectionTest, UntitledOffersTakeTheNameAndPriceOfTheirFirstReward) {
    BindAll();
    // Must come before the read: the gem token's price of 40 is known from the backpack, and an
    // offer takes its price from there when the collection is built.
    ReceiveGemTokens();
    const ItemCollection collection = Read("collections_spring");

    // The first row shows that an offer's own title and price win. The others have no title and
    // fall back on the first reward, where the amount goes before a currency, as in "3 gold", and
    // after a piece of clothing, as in "Plain tee x2".
    const struct {
        int section;
        int offer;
        const char* title;
        std::optional<Price> cost;
    } cases[] = {
        {0, 0, "Starter pack", Price{CurrencyType::Gold, 100, std::nullopt}},
        // Three of a currency show their amount; two of a rare scarf do not.
        {0, 1, "3 gold", std::nullopt},
        {1, 0, "Silk scarf", Price{CurrencyType::Bubbles, 250, std::nullopt}},
        {1, 1, "Plain tee x2", std::nullopt},
        {1, 2, "3 Stars", std::nullopt},
        {1, 3, "Gem token", Price{CurrencyType::LuckyTokens, 40, std::nullopt}},
        // Neither title, price nor rewards.
        {1, 4, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto& offer = *collection.Sections()[c.section].Offers()[c.offer];
        EXPECT_EQ(offer.Title(), c.title) << c.section << "/" << c.offer;
        EXPECT_EQ(PriceOf(offer.Cost()), c.cost) << c.section << "/" << c.offer;
    }
    EXPECT_TRUE(collection.Sections()[1].Offers()[4]->HasNoRewards());
}

TEST_F(CollectionTest, ARewardWithoutItsDescriptorKeepsItsTextAndLogsThatItHasNoPrice) {
    BindAll();
    // Stock 0, not unlimited, no limit, and one reward that has only its text.
    const auto offer = BuildOffer({0, false, std::nullopt, "Mystery hat"});
    EXPECT_EQ(offer->Title(), "Mystery hat");
    EXPECT_EQ(offer->Cost(), nullptr);
    // Exactly one line, although the case reads both the title and the cost.
    EXPECT_EQ(_warnings->LinesWith("Missing descriptor for item hat-uncached of type Clothing").size(), 1u);
}

TEST_F(CollectionTest, PurchaseLimitsCountDownAndStopAtZero) {
    BindAll();
    const struct {
        const char* name;
        std::optional<Limit> limit;
        int bought;
        uint32_t remaining;
        // Kept apart from the count because the count is ambiguous: with no limit
        // PurchasesRemaining is 0 and buying is still allowed, while a used-up limit also shows 0
        // and forbids it.
        bool canPurchaseMore;
    } cases[] = {
        {"no limit", std::nullopt, 1, 0, true},
        {"one of two left bought", Limit{5, Period::Month, 2}, 1, 1, true},
        {"both left bought", Limit{5, Period::Month, 2}, 2, 0, false},
        {"more bought than remain", Limit{5, Period::Day, 2}, 3, 0, false},
        {"none left", Limit{1, Period::Lifetime, 0}, 0, 0, false},
        {"a count below one", Limit{5, Period::Day, 2}, -1, 2, true},
    };
    for (const auto& c : cases) {
        const auto offer = BuildOffer({0, false, c.limit});
        // Made before the purchase is recorded, so its answer below has to come from the shared
        // offer and not from a value copied at construction.
        const CollectionOfferItem item(offer, 1, 2, false, false);
        // The count is unsigned, so it has to stop at 0: three bought with two left gives 0, not a
        // huge number. A negative count takes nothing away, and -1 leaves the two that were there.
        offer->UpdateRemainingPurchasesAllowed(c.bought);
        EXPECT_EQ(offer->HasLimitedPurchasingPeriod(), c.limit.has_value()) << c.name;
        EXPECT_EQ(offer->PurchasesRemaining(), c.remaining) << c.name;
        EXPECT_EQ(item.CanPurchaseMore(), c.canPurchaseMore) << c.name;
    }
}

TEST_F(CollectionTest, ALimitsNoteNamesItsPeriodWithWhatIsLeftAndTheMaximum) {
    BindAll();
    const struct {
        // The day and the month are named in the note, a lifetime limit has no period to name, and
        // a value outside the enumeration gives the empty text instead of failing.
        Period period;
        std::string note;
    } cases[] = {
        {Period::Day, "2 of 5 left today"},
        {Period::Month, "2 of 5 left this month"},
        {Period::Lifetime, "2 of 5 left"},
        {static_cast<Period>(3), Strings::empty.ToString()},
    };
    for (const auto& c : cases) {
        B b;
        // The limit is the root of its own small buffer, so no offer or collection is needed
        // around it.
        b.Finish(WriteLimit(b, {5, c.period, 2}));
        const MaxPurchasableConfiguration limit(
            *flatbuffers::GetRoot<fbs::shop::MaxPurchasableConfiguration>(b.GetBufferPointer()));
        EXPECT_EQ(limit.FormattedNoteString(), c.note) << static_cast<int>(c.period);
    }

    const auto offer = BuildOffer({0, false, Limit{5, Period::Month, 2}});
    offer->UpdateRemainingPurchasesAllowed(1);
    // The note is composed from the current count: one of the two remaining purchases is used, so
    // 1 is left, while the maximum stays at 5.
    EXPECT_EQ(offer->MaxPurchasableConfiguration()->FormattedNoteString(), "1 of 5 left this month");
}

// Needs neither texts nor modules nor the fixed clock, since reset times are absolute. For
// example, -86400 would be midnight on 31 December 1969, so -86399 is one second past it. The
// extreme counts must be clamped before any date arithmetic, or they would overflow.
TEST(CollectionResetTime, CountsUtcSecondsFromTheUnixEpoch) {
    const struct {
        int64_t seconds;
        base::DateTime expected;
    } cases[] = {
        {0, base::DateTime(1970, 1, 1, 0, 0, 0, base::DateTimeKind::Utc)},
        {1767225600, base::DateTime(2026, 1, 1, 0, 0, 0, base::DateTimeKind::Utc)},
        {-86399, base::DateTime(1969, 12, 31, 0, 0, 1, base::DateTimeKind::Utc)},
        // Past the years a date-time holds: the nearest end.
        {std::numeric_limits<int64_t>::max(),
         base::DateTime(9999, 12, 31, 23, 59, 59, base::DateTimeKind::Utc)},
        {std::numeric_limits<int64_t>::min(), base::DateTime(1, 1, 1, 0, 0, 0, base::DateTimeKind::Utc)},
    };
    for (const auto& c : cases) {
        B b;
        b.Finish(WriteLimit(b, {1, Period::Day, 1, c.seconds}));
        const MaxPurchasableConfiguration limit(
            *flatbuffers::GetRoot<fbs::shop::MaxPurchasableConfiguration>(b.GetBufferPointer()));
        EXPECT_EQ(limit.ResetsAt(), c.expected) << c.seconds;
        // Checked separately, so the case does not depend on whether comparing two date-times
        // takes their kind into account.
        EXPECT_EQ(limit.ResetsAt().Kind(), base::DateTimeKind::Utc) << c.seconds;
    }
}

// The sale is looked at first: limited stock and limited time always give a hint with a built-in
// text. For no sale or an unknown one the explanation decides, and without it there is no hint.
// Only limited stock shows the fire icon.
TEST_F(CollectionTest, ACollectionsHintFollowsItsSaleAndExplanation) {
    BindAll();
    const struct {
        const char* name;
        Sale sale;
        std::string explanation;
        bool hasHint;
        std::optional<LocalizedString> text;
        std::string iconClass;
    } cases[] = {
        {"no sale, nothing to explain", Sale::None, "", false, std::nullopt, ""},
        {"no sale, explained", Sale::None, "Ends soon", true, std::nullopt, "icon-hint-new"},
        {"limited stock, unexplained", Sale::LimitedStockItem, "", true,
         Strings::limited_stock_sale_explanation, "icon-fire"},
        {"limited stock, explained", Sale::LimitedStockItem, "Ends soon", true,
         Strings::limited_stock_sale_explanation, "icon-fire"},
        {"limited time, unexplained", Sale::LimitedTimeItem, "", true, Strings::limited_time_sale_explanation,
         "icon-hint-new"},
        {"unknown sale, explained", static_cast<Sale>(9), "Ends soon", true, std::nullopt, "icon-hint-new"},
    };
    for (const auto& c : cases) {
        const ItemCollection collection = Build({c.sale, c.explanation, {}});
        const auto hint = collection.Hint();
        // Ends the case on a mismatch, so that the optional is read only when it holds a hint. The
        // check after HasHint skips the rows that expect none.
        ASSERT_EQ(hint.has_value(), c.hasHint) << c.name;
        EXPECT_EQ(collection.HasHint(), c.hasHint) << c.name;
        if (!hint)
            continue;
        EXPECT_EQ(hint->Text(), c.text) << c.name;
        // The server's explanation travels with the hint even when a built-in text is set, so
        // whoever shows the hint receives both.
        EXPECT_EQ(hint->PrelocalizedText(), c.explanation) << c.name;
        EXPECT_EQ(hint->IconClass(), c.iconClass) << c.name;
        // A collection's hint names its icon by class alone, while a section's hint also carries
        // the section's image.
        EXPECT_EQ(hint->IconUrl(), "") << c.name;
    }
}

// A header needs both a title and a description. A description without a title becomes a hint
// instead, and a title without a description gives neither. A crew section has its hint in any
// case, so it can show a header and a hint together.
TEST_F(CollectionTest, ASectionShowsAHeaderAHintOrNeither) {
    BindAll();
    const std::string icon = "https://cdn.example/icon.png";
    const struct {
        const char* name;
        // The icon address is set in all the rows, including those that expect neither header nor
        // hint, which shows that an icon alone brings out nothing.
        SectionSpec section;
        bool hasHeader;
        bool hasHint;
        std::optional<LocalizedString> text;
        std::string iconClass;
    } cases[] = {
        {"crew, nothing else",
         {"", "", icon, true},
         false,
         true,
         Strings::help_your_crew_by_sending_event_item,
         "icon-crew-heart"},
        {"crew with a header",
         {"Crew", "Send gifts", icon, true},
         true,
         true,
         Strings::help_your_crew_by_sending_event_item,
         "icon-crew-heart"},
        {"title and description", {"Bundles", "Send gifts", icon}, true, false, std::nullopt, ""},
        {"description alone", {"", "Send gifts", icon}, false, true, std::nullopt, "icon-hint-new"},
        {"title alone", {"Bundles", "", icon}, false, false, std::nullopt, ""},
        {"neither", {"", "", icon}, false, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const ItemCollection collection = Build({Sale::None, "", {c.section}});
        const auto& section = collection.Sections()[0];
        EXPECT_EQ(section.HasHeader(), c.hasHeader) << c.name;
        const auto hint = section.Hint();
        ASSERT_EQ(hint.has_value(), c.hasHint) << c.name;
        EXPECT_EQ(section.HasHint(), c.hasHint) << c.name;
        if (!hint)
            continue;
        EXPECT_EQ(hint->Text(), c.text) << c.name;
        // Empty for a crew section without a description; the built-in crew text is then all the
        // hint has to say.
        EXPECT_EQ(hint->PrelocalizedText(), c.section.description) << c.name;
        EXPECT_EQ(hint->IconClass(), c.iconClass) << c.name;
        // Passed through from the section, next to the icon class and not in place of it.
        EXPECT_EQ(hint->IconUrl(), icon) << c.name;
    }
}

TEST_F(CollectionTest, StockAndPurchaseUpdatesReachEveryHolderOfTheOffer) {
    BindAll();
    const ItemCollection collection = Read("collections_spring");
    // Holds the same offer object as the collection, not a copy. The updates below go in through
    // one holder and are read through the other, once in each direction.
    const CollectionOfferItem listed(collection.Sections()[0].Offers()[0], 0, 0, true, false);

    listed.Offer->UpdateRemainingStock(1);
    EXPECT_EQ(collection.Sections()[0].Offers()[0]->LimitedStockRemaining(), 1u);
    // The sum is worked out anew: the starter pack now counts 1 instead of 5, and with the 3 of
    // the crew section that makes 4.
    EXPECT_EQ(collection.CalculatedLimitedStock(), 4u);

    // The starter pack had two purchases left this month, so recording two brings it to 0 and the
    // listed item refuses another.
    collection.Sections()[0].Offers()[0]->UpdateRemainingPurchasesAllowed(2);
    EXPECT_FALSE(listed.CanPurchaseMore());
    // The crew scarf's lifetime limit is used up already.
    EXPECT_FALSE(
        CollectionOfferItem(collection.Sections()[1].Offers()[0], 1, 0, true, false).CanPurchaseMore());
}

// The collection request answered by the loopback main server and handed
// over by the session's shop dispatch; the backpack is filled by a reward
// the server pushes.
class CollectionSessionTest : public test::SignedInInventoryTest {
protected:
    // The texts and the clock sit below the session, as for every other
    // collection case.
    void BindBelowSession() override { _localization = BindEnglishAtNoon(); }
    void UnbindBelowSession() override {
        // Nothing to undo if the set-up ended before BindBelowSession had run; the pointer is
        // still null then.
        if (_localization)
            UnbindEnglishAtNoon(*_localization);
    }

    std::shared_ptr<LocalizationManager> _localization;
};

TEST_F(CollectionSessionTest, TheShopsAnswerBecomesTheCollection) {
    // The same tag registers the server's reaction and, at the end, finds the request the server
    // received.
    constexpr auto tag = static_cast<uint8_t>(socket::shop::AnyClientContent::GetItemCollectionRequest);
    // Registered before connecting, so the reaction is there for the first request that arrives.
    _server.React(socket::ClientServiceType::Shop, tag,
                  test::MainServer::Reaction::Answer(socket::ServerServiceType::Shop,
                                                     ReadShopFixture("collections_spring")));
    ASSERT_NO_FATAL_FAILURE(Connect());
    _server.Push(socket::ServerServiceType::Notification, ReadShopFixture("collections_gem_reward"));
    // The pushed reward and the shop's answer arrive independently. Waiting until the backpack
    // holds the token makes sure that its price is known when the collection is built.
    ASSERT_TRUE(RunUntil([&] { return _backpack->GetCollectibleItem("token-gem") != nullptr; }));

    std::optional<ItemCollection> collection;
    std::exception_ptr failure;
    bool done = false;
    auto session = _session;
    Async::Run([&, session](AsyncContext::Ptr ctx) -> base::Task<> {
        try {
            PooledBuilder fbb = FlatBufferBuilderPool::Get();
            // The request is written into the pooled builder first and the builder is then moved
            // into the send, as the offset is meaningful only with that buffer.
            const auto request = socket::shop::CreateGetItemCollectionRequestDirect(*fbb, "ic-spring");
            const auto answer =
                co_await session->SendAsync<socket::shop::GetItemCollectionRequest,
                                            ShopAnswer<socket::shop::GetItemCollectionRequest>>(
                    ctx, std::move(fbb), request);
            // Built inside the coroutine, while the answer that owns the table is still held.
            collection.emplace(*answer->ic());
        } catch (...) {
            failure = std::current_exception();
        }
        // Set on success and on failure alike, after the result or the error has been stored,
        // because the wait below watches nothing else.
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    // Looked at before the collection, so an exception shows up as such and not just as a missing
    // result.
    ASSERT_EQ(failure, nullptr);
    ASSERT_TRUE(collection.has_value());

    EXPECT_EQ(collection->Id(), "ic-spring");
    EXPECT_EQ(collection->StartTime(), LocalNoon.AddSeconds(-600));
    EXPECT_EQ(collection->CalculatedLimitedStock(), 8u);
    EXPECT_EQ(collection->Sections()[1].Offers()[0]->Title(), "Silk scarf");
    // This price comes from the pushed gem reward, so it proves that the backpack was filled
    // through the session and was used when the answer was read.
    EXPECT_EQ(PriceOf(collection->Sections()[1].Offers()[3]->Cost()),
              (Price{CurrencyType::LuckyTokens, 40, std::nullopt}));
    ASSERT_TRUE(collection->HasHint());
    EXPECT_EQ(collection->Hint()->IconClass(), "icon-fire");
    EXPECT_EQ(collection->Hint()->PrelocalizedText(), "Stock is limited: get yours today.");
    const auto received = _server.ReceivedOf(socket::ClientServiceType::Shop, tag);
    // One call gives one request on the wire, with no repeat.
    ASSERT_EQ(received.size(), 1u);
}

}  // namespace
}  // namespace ql::Shop
