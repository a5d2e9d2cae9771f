// Shop pages, their tiles and tabs, read from the shop's answers as flatc
// wrote them, with the local clock held by the test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/shop/ShopPage.h"
#include "model/items/shop/ShopPageLink.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/shop/PagesFixture.h"

namespace ql::Shop {
namespace {

using namespace test::shoppages;
namespace shop_fbs = fbs::networking::socket::shop;
using B = ShopBadge;

// Reads stored shop answers into pages, tiles and tab entries and checks what the models report,
// including how a tile's time window moves with the clock. PageOf loads a fixture into the test
// object and builds the page from it, while Tile writes a small buffer of its own for cases the
// fixtures lack. The clock is a member, so it is already stopped at Start before a test body reads
// anything.
class ShopPageTest : public ::testing::Test {
protected:
    ShopPage PageOf(const std::string& fixture, ShopPageIdentifier id) {
        // The answer is a view into these bytes, so they are kept in a member instead of a local.
        // A second call in the same test replaces them, and references taken into the old answer
        // must not be used afterwards.
        _content = ReadPagesFixture(fixture);
        return ShopPage(AnswerIn<shop_fbs::GetShopPageResponse>(_content), id);
    }

    // A tile built alone, for what the fixtures do not vary.
    static ShopPageLink Tile(const std::string& deepLinkUrl, uint8_t category) {
        flatbuffers::FlatBufferBuilder b;
        // The string has to be finished before the link table is begun. An empty URL becomes a
        // null offset, which leaves the field out of the table, so the tile is built from a link
        // with no URL.
        const auto url =
            deepLinkUrl.empty() ? flatbuffers::Offset<flatbuffers::String>() : b.CreateString(deepLinkUrl);
        fbs::shop::ShopPageLinkBuilder link(b);
        // The cast lets a test pass numbers that have no enumerator, such as 255.
        link.add_category(static_cast<fbs::shop::ShopPageLinkCategory>(category));
        link.add_deep_link_url(url);
        b.Finish(link.Finish());
        return ShopPageLink(*flatbuffers::GetRoot<fbs::shop::ShopPageLink>(b.GetBufferPointer()));
    }

    ShopClock _clock;
    std::vector<uint8_t> _content;
};

TEST_F(ShopPageTest, APageKeepsItsTilesAndTheAnswersTabsInOrder) {
    const auto page = PageOf("shoppages_page", ShopPageIdentifier::Storefront);
    // The page id is the one the caller passed in, while the display id comes from the answer.
    // Other tests read this same fixture as Grabs or Clothes.
    EXPECT_EQ(page.PageId(), ShopPageIdentifier::Storefront);
    EXPECT_EQ(page.DisplayId(), "winter-clothes");
    ASSERT_EQ(page.Links().size(), 3u);
    EXPECT_EQ(page.Links()[0]->LinkId(), "grab-snow");
    EXPECT_EQ(page.Links()[1]->LinkId(), "ic-sweaters");
    EXPECT_EQ(page.Links()[2]->LinkId(), "ic-flash");
    ASSERT_EQ(page.ItemTabs().size(), 2u);
    EXPECT_EQ(page.ItemTabs()[0].TabId(), "tops");
    EXPECT_EQ(page.ItemTabs()[0].Title(), "Tops");
    EXPECT_EQ(page.ItemTabs()[1].TabId(), "shoes");
    EXPECT_EQ(page.ItemTabs()[1].Title(), "Shoes");
}

TEST_F(ShopPageTest, AnAnswerWithoutAPageStillGivesItsTabs) {
    const auto page = PageOf("shoppages_page_without_page", ShopPageIdentifier::Furniture);
    // The id given by the caller survives even when the answer holds no page; the display id and
    // the tiles fall back to empty, and the tabs are read independently of the page.
    EXPECT_EQ(page.PageId(), ShopPageIdentifier::Furniture);
    EXPECT_EQ(page.DisplayId(), "");
    EXPECT_TRUE(page.Links().empty());
    ASSERT_EQ(page.ItemTabs().size(), 2u);
    EXPECT_EQ(page.ItemTabs()[0].TabId(), "chairs");
    EXPECT_EQ(page.ItemTabs()[1].Title(), "Lamps");

    // A default page reports Clothes as its id, so the id alone does not show whether a page was
    // loaded.
    const ShopPage empty;
    EXPECT_EQ(empty.PageId(), ShopPageIdentifier::Clothes);
    EXPECT_EQ(empty.DisplayId(), "");
    EXPECT_TRUE(empty.Links().empty());
    EXPECT_TRUE(empty.ItemTabs().empty());
}

TEST_F(ShopPageTest, ATileCarriesEveryFieldOfTheWire) {
    const auto page = PageOf("shoppages_page", ShopPageIdentifier::Grabs);
    const ShopPageLink& tile = *page.Links()[0];
    EXPECT_EQ(tile.Category(), fbs::shop::ShopPageLinkCategory::Gacha);
    EXPECT_EQ(tile.BannerUrl(), "https://cdn.example/banner-snow.png");
    EXPECT_EQ(tile.Title(), "Snow Queen");
    EXPECT_EQ(tile.StartsAt(), ShopClock::Start());
    // 7200 seconds is two hours after the stopped time, which gives the window test its upper
    // edge.
    EXPECT_EQ(tile.ExpiresAt(), ShopClock::Start().AddSeconds(7200));
    EXPECT_EQ(tile.NumFree(), 200u);
    EXPECT_EQ(tile.Badges(), (std::vector<ShopBadge>{B::Event, B::LimitedTimeReward}));
    ASSERT_TRUE(tile.Cost());
    EXPECT_EQ(tile.Cost()->Type(), CurrencyType::Gold);
    EXPECT_EQ(tile.Cost()->Amount(), 25);
    EXPECT_TRUE(tile.HasExpiration());
    EXPECT_EQ(tile.PrimaryImageUrl(), "https://cdn.example/primary.png");
    EXPECT_EQ(tile.SecondaryImageUrl(), "https://cdn.example/secondary.png");
    ASSERT_TRUE(tile.BackgroundColor());
    // Channels are bytes divided by 255, in the order red, green, blue, alpha: 255, 51, 0 and 128
    // become 1.0, 0.2, 0.0 and about 0.5.
    EXPECT_EQ(*tile.BackgroundColor(), engine::Color(1.0f, 51 / 255.0f, 0.0f, 128 / 255.0f));
    ASSERT_TRUE(tile.GachaAdSpin());
    EXPECT_EQ(tile.GachaAdSpin()->NextRenewalPeriodIn(), 600u);
    EXPECT_EQ(tile.GachaAdSpin()->SpinsRenewalPeriod(), 86400u);
    EXPECT_EQ(tile.GachaAdSpin()->UsedSpinsInPeriod(), 1u);
    EXPECT_EQ(tile.GachaAdSpin()->MaxSpinsInPeriod(), 3u);
    EXPECT_EQ(tile.SaleType(), fbs::shop::LimitedSaleType::LimitedStockItem);
    EXPECT_EQ(tile.Stock(), 40u);
    EXPECT_EQ(tile.GachaSwapRewardsId(), "swap-snow");
    EXPECT_TRUE(tile.TimerEmphasis());
    EXPECT_EQ(tile.BigBannerUrl(), "https://cdn.example/big.png");
    EXPECT_EQ(tile.SmallBannerUrl(), "https://cdn.example/small.png");
    EXPECT_EQ(tile.Style(), fbs::shop::ShopPageLinkStyle::Big);
    EXPECT_TRUE(tile.IsNotificationSet());
    EXPECT_EQ(tile.DeepLinkUrl(), "quillmar://go.quillmar.example/shop/gacha?id=abc&from=shop");

    // The tables a tile may leave out read as none, the lists as empty.
    const ShopPageLink& bare = *page.Links()[1];
    EXPECT_FALSE(bare.Cost());
    EXPECT_FALSE(bare.BackgroundColor());
    EXPECT_FALSE(bare.GachaAdSpin());
    EXPECT_TRUE(bare.Badges().empty());
    EXPECT_EQ(bare.BannerUrl(), "");
    EXPECT_EQ(bare.Style(), fbs::shop::ShopPageLinkStyle::Small);
}

TEST_F(ShopPageTest, ATilesWindowFollowsTheLocalClock) {
    const auto page = PageOf("shoppages_page", ShopPageIdentifier::Clothes);
    const ShopPageLink& later = *page.Links()[1];     // starts in an hour, never expires
    const ShopPageLink& ended = *page.Links()[2];     // expires at once
    const ShopPageLink& twoHours = *page.Links()[0];  // started, expires in two hours

    struct Row {
        double at;
        bool laterStarted, laterActive, endedEnded, twoHoursActive;
    };
    // The rows sit on both sides of each edge. The start is inclusive: at 3599 the later tile is
    // still waiting, at 3600 it is active. The end is exclusive: at 7199 the two-hour tile is
    // active, at 7200 it is over. The last row, 3650 days on, shows that a tile without an expiry
    // does not run out.
    const Row rows[] = {
        {0, false, false, true, true},   {3599, false, false, true, true},
        {3600, true, true, true, true},  {7199, true, true, true, true},
        {7200, true, true, true, false}, {86400.0 * 3650, true, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        // Set from Start for each row instead of advanced, so a row's time does not depend on the
        // rows before it.
        _clock.Set(ShopClock::Start().AddSeconds(row.at));
        EXPECT_EQ(later.HasStarted(), row.laterStarted);
        // Having no expiry must not read as having ended, even before the tile has started.
        EXPECT_FALSE(later.HasEnded());
        EXPECT_EQ(later.IsActive(), row.laterActive);
        EXPECT_EQ(ended.HasEnded(), row.endedEnded);
        // Its expiry equals Start, so it is already over in the first row, at offset 0.
        EXPECT_FALSE(ended.IsActive());
        EXPECT_EQ(twoHours.IsActive(), row.twoHoursActive);
    }
    // Fixed when built: the clock moving does not move them.
    EXPECT_EQ(later.StartsAt(), ShopClock::Start().AddSeconds(3600));
}

TEST_F(ShopPageTest, RemovingABadgeDropsEveryOccurrenceAndKeepsTheRest) {
    const auto page = PageOf("shoppages_page", ShopPageIdentifier::Clothes);
    // The page is const but its tiles are not, so a tile can be changed through it.
    ShopPageLink& tile = *page.Links()[2];
    // New stands on both sides of Sale, so a removal that stopped at the first match would leave
    // one behind.
    ASSERT_EQ(tile.Badges(), (std::vector<ShopBadge>{B::New, B::Sale, B::New}));
    EXPECT_TRUE(tile.HasBadge(B::New));

    tile.RemoveBadge(B::New);
    EXPECT_EQ(tile.Badges(), std::vector<ShopBadge>{B::Sale});
    EXPECT_FALSE(tile.HasBadge(B::New));
    EXPECT_TRUE(tile.HasBadge(B::Sale));

    // Removing a badge the tile does not carry changes nothing and raises no error.
    tile.RemoveBadge(B::Featured);
    EXPECT_EQ(tile.Badges(), std::vector<ShopBadge>{B::Sale});
    // The page hands out the very tile the screens change.
    EXPECT_FALSE(page.Links()[2]->HasBadge(B::New));
}

TEST_F(ShopPageTest, ATileNamesItsContentForAnalytics) {
    struct Row {
        const char* url;
        uint8_t category;
        std::optional<std::string> contentId;
        const char* analyticsId;
        const char* type;
    };
    // The content id is the id parameter of the link, wherever it stands in the query, and both
    // the app's scheme and https are accepted. A link to another host, a relative one or none at
    // all gives no id, even if it has an id parameter, and analytics then reports \"unknown\". The
    // type depends on the category alone: 0 is gacha, 1 is ic, and 2 and 255 are unsupported.
    const Row rows[] = {
        {"quillmar://go.quillmar.example/shop/gacha?id=abc", 0, "abc", "abc", "gacha"},
        {"https://go.quillmar.example/shop?from=feed&id=abc", 1, "abc", "abc", "ic"},
        {"quillmar://go.quillmar.example/shop/collection?from=shop", 1, std::nullopt, "unknown", "ic"},
        {"https://elsewhere.example/shop?id=abc", 0, std::nullopt, "unknown", "gacha"},
        {"shop?id=abc", 0, std::nullopt, "unknown", "gacha"},
        {"", 0, std::nullopt, "unknown", "gacha"},
        {"quillmar://go.quillmar.example/shop?id=abc", 2, "abc", "abc", "unsupported"},
        {"quillmar://go.quillmar.example/shop?id=abc", 255, "abc", "abc", "unsupported"},
    };
    for (const auto& row : rows) {
        // The URL repeats between rows with different categories, so both are needed to tell which
        // row failed.
        SCOPED_TRACE(std::string(row.url) + " / " + std::to_string(row.category));
        const auto tile = Tile(row.url, row.category);
        EXPECT_EQ(tile.ContentId(), row.contentId);
        EXPECT_EQ(tile.AnalyticsContentId(), row.analyticsId);
        EXPECT_EQ(tile.AnalyticsContentType(), row.type);
    }
}

TEST_F(ShopPageTest, TabEntriesAreKeyedByPageTabAndItem) {
    // Stored in the member because the entries read below are views into these bytes.
    _content = ReadPagesFixture("shoppages_tab");
    const auto& entries = *AnswerIn<shop_fbs::GetShopItemTabResponse>(_content).entries();
    ASSERT_EQ(entries.size(), 2u);
    // Page and tab are supplied by the caller and the item id by the entry; together they form the
    // key, here Furniture, \"tops\" and \"top-striped\".
    const ShopItemEntry unseen(*entries.Get(0), ShopPageIdentifier::Furniture, "tops");
    const ShopItemEntry seen(*entries.Get(1), ShopPageIdentifier::Furniture, "tops");

    EXPECT_EQ(unseen.Item().Id, "top-striped");
    EXPECT_FALSE(unseen.Item().IsWon);
    EXPECT_TRUE(unseen.IsUnseen());
    EXPECT_EQ(unseen.UnseenItemKey(), (ShopUnseenItem{ShopPageIdentifier::Furniture, "tops", "top-striped"}));
    EXPECT_FALSE(seen.IsUnseen());
    EXPECT_EQ(seen.UnseenItemKey().ItemId, "top-plain");
}

TEST_F(ShopPageTest, AnEntryWithoutItsItemCannotBeBuilt) {
    _content = ReadPagesFixture("shoppages_tab_without_item");
    const auto& entries = *AnswerIn<shop_fbs::GetShopItemTabResponse>(_content).entries();
    // The first entry of the same answer builds normally, which ties the exception to the second
    // entry and not to the fixture as a whole.
    EXPECT_NO_THROW(ShopItemEntry(*entries.Get(0), ShopPageIdentifier::Clothes, "tops"));
    // The missing item is reported while constructing, so no entry exists whose Item would have
    // nothing behind it.
    EXPECT_THROW(ShopItemEntry(*entries.Get(1), ShopPageIdentifier::Clothes, "tops"),
                 base::InvalidOperationException);
}

}  // namespace
}  // namespace ql::Shop
