// Wishlist entries as the shop sends them: one of each item, the lowest
// price or only its currency, and the non-fungible marks.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/constants/Constants.h"
#include "base/Exceptions.h"
#include "model/items/CurrencyCost.h"
#include "model/items/shop/WishlistItem.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/shop/PagesFixture.h"

namespace ql::Shop {
namespace {

using namespace test::shoppages;
namespace shop_fbs = fbs::networking::socket::shop;

class WishlistItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept in a member so that the buffer the entries were read from lasts as long as the
        // models.
        _content = ReadPagesFixture("shoppages_wishlist");
        for (const auto* entry : *AnswerIn<shop_fbs::GetWishListResponse>(_content).items())
            _items.emplace_back(*entry);
        // A fatal failure in SetUp keeps the test body from running, so the tests may index
        // entries 0 to 3 unchecked.
        ASSERT_EQ(_items.size(), 4u);
    }

    std::vector<uint8_t> _content;
    std::vector<WishlistItem> _items;
};

TEST_F(WishlistItemTest, AnEntryHoldsOneOfItsItemAndWhenItWasWished) {
    const auto& dress = _items[0];
    EXPECT_EQ(dress.Item().Id, "dress-red");
    EXPECT_EQ(dress.Item().Amount, 1);
    EXPECT_FALSE(dress.Item().IsWon);
    // The wire carries seconds, added here to the epoch; entry 1 gives the epoch itself, which is
    // zero seconds.
    EXPECT_EQ(dress.AddedAt(), Constants::UnixEpoch + std::chrono::seconds(1767225600));
    EXPECT_EQ(dress.AvailableInGrabId(), "grab-snow");
    EXPECT_EQ(_items[1].AddedAt(), Constants::UnixEpoch);
    // Without a grab the id is empty text, not an optional.
    EXPECT_EQ(_items[1].AvailableInGrabId(), "");
}

TEST_F(WishlistItemTest, APriceOfNothingKeepsOnlyItsCurrency) {
    struct Row {
        size_t entry;
        CurrencyType type;
        int32_t amount;
    };
    // An amount of zero or less turns into -1 while the currency type survives: 0 and -5 both give
    // -1, 1 stays 1.
    const Row rows[] = {
        {0, CurrencyType::Gold, -1},            // 0 gold
        {1, CurrencyType::Bubbles, 1},          // 1 bubble stays
        {2, CurrencyType::CustomCurrency, -1},  // -5 of a custom currency
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const auto& price = _items[row.entry].MinPrice();
        // Fatal, because the price is dereferenced next.
        ASSERT_TRUE(price);
        EXPECT_EQ(price->Type(), row.type);
        EXPECT_EQ(price->Amount(), row.amount);
    }
    // A replaced price names no custom currency any more.
    EXPECT_FALSE(_items[2].MinPrice()->CustomCurrencyId());
    // An entry without a price stays without one, unlike entry 0, whose zero price keeps its
    // currency.
    EXPECT_FALSE(_items[3].MinPrice());
}

TEST_F(WishlistItemTest, NonFungibleItemsAndTheirTemplatesAreMarked) {
    EXPECT_FALSE(_items[0].IsNfi());
    EXPECT_TRUE(_items[2].IsNfi());
    EXPECT_TRUE(_items[3].IsNfi());
}

TEST(WishlistItemWire, AnEntryWithoutItsItemCannotBeBuilt) {
    flatbuffers::FlatBufferBuilder b;
    // Offset 0 leaves the item field out of the table. The builder owns the bytes, so it has to
    // outlive the read below.
    b.Finish(fbs::shop::CreateWishListItem(b, 0, 1767225600));
    EXPECT_THROW(WishlistItem(*flatbuffers::GetRoot<fbs::shop::WishListItem>(b.GetBufferPointer())),
                 base::InvalidOperationException);
}

}  // namespace
}  // namespace ql::Shop
