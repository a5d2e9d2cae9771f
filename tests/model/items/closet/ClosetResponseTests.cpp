// The closet shop's answers as models: a page of the shop and the outcome
// of buying a cart, read from fixtures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/items/closet/ClosetResponses.h"
#include "tests/model/items/closet/ClosetFixture.h"

namespace ql {
namespace {

namespace closet = fbs::networking::socket::shop::closet;
using Closet::BuyClosetCartResponse;
using Closet::BuyClosetCartResult;
using Closet::ClosetItemPtr;
using Source = BuyClosetCartResponse::CartSource;

// Turns recorded answers into response models and checks what the models keep. ReadClosetFixture
// loads the bytes, ShopContentOf picks the expected answer table out of them, and the response
// model is built from that table. The table is a view into the bytes, so each case holds them in a
// local for as long as it uses the table. IdsOf reduces entries to their ids so that order and
// length are compared in one step.
std::vector<std::string> IdsOf(std::span<const ClosetItemPtr> items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->GetItem().Id);
    return ids;
}

class ClosetResponseTest : public test::ClosetTest {};

TEST_F(ClosetResponseTest, APageKeepsItsOrderAndLeavesOutALineWithoutPrice) {
    const auto bytes = test::ReadClosetFixture("closet_page");
    const auto* page = test::ShopContentOf<closet::GetClosetShopItemsResponse>(bytes);
    ASSERT_TRUE(page);
    const Closet::ClosetShopItemsResponse response(*page);

    EXPECT_EQ(IdsOf(response.Items()),
              (std::vector<std::string>{"tee-sale", "hairfront-sale", "emote-spin"}));
    EXPECT_EQ(response.NextPageId(), "cursor-2");
    // One warning for the one line that was left out: a missing price costs that line its place
    // and is logged, while the three other lines of the page still arrive.
    EXPECT_EQ(_warnings->LinesWith("Price").size(), 1u);

    const auto& items = response.Items();
    EXPECT_TRUE(items[0]->IsAvailable());
    EXPECT_EQ(items[0]->Price()->Type(), CurrencyType::Gold);
    EXPECT_EQ(items[0]->Price()->Amount(), 100);
    EXPECT_FALSE(items[0]->PreviousPrice());
    // Won only in a grab, and dropped to nothing on offer.
    EXPECT_EQ(items[1]->AvailableInGrabId(), "g1");
    EXPECT_FALSE(items[1]->IsAvailable());
    // The emote is listed and has a place in the page, but an amount of 0 makes it unavailable.
    EXPECT_EQ(items[2]->GetItem().Amount, 0);
    EXPECT_FALSE(items[2]->IsAvailable());
    // The user owns the emote on the page.
    EXPECT_TRUE(items[2]->IsOwned());
    EXPECT_FALSE(items[0]->IsOwned());
}

TEST_F(ClosetResponseTest, ABuyAnswerKeepsWhichRecordItsCartCameFrom) {
    struct Case {
        const char* fixture;
        BuyClosetCartResult result;
        Source source;
        std::vector<std::string> cart;
        // Filled when the result and the source are both Success. The last case has a Success
        // result and one entry in its cart, yet nothing bought, because that cart came from the
        // updated record.
        std::vector<std::string> bought;
    };
    const std::vector<Case> cases{
        {"closet_buy_bought", BuyClosetCartResult::Success, Source::Success, {"tee-sale"}, {"tee-sale"}},
        {"closet_buy_refused",
         BuyClosetCartResult::CartNoLongerValid,
         Source::UpdatedCart,
         {"tee-sale", "hairfront-sale"},
         {}},
        {"closet_buy_nothing", BuyClosetCartResult::CartNoLongerValid, Source::None, {}, {}},
        // A success verdict beside an updated cart: that cart was not bought.
        {"closet_buy_success_with_updated_cart",
         BuyClosetCartResult::Success,
         Source::UpdatedCart,
         {"tee-sale"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto bytes = test::ReadClosetFixture(c.fixture);
        const auto* answer = test::ShopContentOf<closet::BuyClosetCartResponse>(bytes);
        ASSERT_TRUE(answer);
        const BuyClosetCartResponse response(*answer);
        EXPECT_EQ(response.Result(), c.result);
        EXPECT_EQ(response.Source(), c.source);
        EXPECT_EQ(IdsOf(response.Cart()), c.cart);
        EXPECT_EQ(IdsOf(response.BoughtItems()), c.bought);
    }
}

TEST_F(ClosetResponseTest, ARefusedCartCarriesTheServersNewPrices) {
    const auto bytes = test::ReadClosetFixture("closet_buy_refused");
    const auto* answer = test::ShopContentOf<closet::BuyClosetCartResponse>(bytes);
    ASSERT_TRUE(answer);
    const BuyClosetCartResponse response(*answer);
    // Guards the two indexes below. The tee costs 120 here against 100 on the shop page fixture,
    // so the price must come from this answer.
    ASSERT_EQ(response.Cart().size(), 2u);
    EXPECT_EQ(response.Cart()[0]->Price()->Amount(), 120);
    EXPECT_EQ(response.Cart()[1]->Price()->Type(), CurrencyType::Gold);
    EXPECT_EQ(response.Cart()[1]->Price()->Amount(), 60);
}

TEST_F(ClosetResponseTest, TheManagersOwnAnswerIsBoughtOnlyFromASuccessCart) {
    // Built from a result, a cart and a source directly, without any server bytes. The same
    // one-entry cart goes into three combinations: both values Success gives one bought item, and
    // changing either of the two gives none.
    const std::vector<ClosetItemPtr> cart{Entry("tee-sale", test::Cost(CurrencyType::Gold, 100))};
    EXPECT_EQ(BuyClosetCartResponse(BuyClosetCartResult::Success, cart, Source::Success).BoughtItems().size(),
              1u);
    EXPECT_TRUE(
        BuyClosetCartResponse(BuyClosetCartResult::Success, cart, Source::UpdatedCart).BoughtItems().empty());
    EXPECT_TRUE(BuyClosetCartResponse(BuyClosetCartResult::CartNoLongerValid, cart, Source::Success)
                    .BoughtItems()
                    .empty());
}

}  // namespace
}  // namespace ql
