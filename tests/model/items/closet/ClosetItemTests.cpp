// Closet entries against the real inventory and descriptor cache: which
// entries can be bought, how server quotes and refused carts change them,
// ownership with and without the override, the hash that must survive a
// purchase, the piece an entry dresses the avatar with, and the cart line
// it writes.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Exceptions.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/ClothingItem.h"
#include "model/items/DescriptorManager.h"
#include "model/items/closet/ClosetItem.h"
#include "model/items/closet/ClosetResponses.h"
#include "model/items/shop/WishlistItem.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/closet/ClosetFixture.h"
#include "tests/protocol/ProtocolTestSupport.h"

namespace ql {
namespace {

using Closet::ClosetItem;
using Closet::ClosetItemPtr;
using C = CurrencyType;

class ClosetItemTest : public test::ClosetTest {};

// An entry needs a price, an amount above zero and no grab id with text in it, all at once. Each
// refused case breaks exactly one of these, so a failure points to the rule that was lost.
TEST_F(ClosetItemTest, OnlyPricedEntriesOnOfferAndNotWonInAGrabCanBeBought) {
    struct Case {
        const char* name;
        bool priced;
        int32_t amount;
        std::optional<std::string> grabId;
        bool available;
    };
    const std::vector<Case> cases{
        {"priced, one on offer", true, 1, std::nullopt, true},
        {"won in a grab only", true, 1, "g1", false},
        {"an empty grab id is none", true, 1, "", true},
        {"dropped from the cart", true, 0, std::nullopt, false},
        {"not for sale", false, 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry =
            Entry("tee-sale", c.priced ? test::Cost(C::Gold, 100) : nullptr, c.amount, c.grabId);
        EXPECT_EQ(entry->IsAvailable(), c.available);
    }
}

// Each quote makes the current price the previous one and takes its place, and the two amounts are
// then compared. From 100, the quotes 120 and 120 leave 120 against 120, so no change is reported
// although the first price was 100. The currency plays no part, and without a previous price there
// is nothing to differ from.
TEST_F(ClosetItemTest, OnlyADifferentAmountCountsAsAPriceChange) {
    struct Case {
        const char* name;
        std::shared_ptr<const CurrencyCost> first;
        std::vector<std::shared_ptr<const CurrencyCost>> quotes;
        bool changed;
    };
    const std::vector<Case> cases{
        {"the same price twice",
         test::Cost(C::Gold, 100),
         {test::Cost(C::Gold, 100), test::Cost(C::Gold, 100)},
         false},
        {"the same amount in another currency",
         test::Cost(C::Gold, 100),
         {test::Cost(C::Bubbles, 100)},
         false},
        {"a higher price", test::Cost(C::Gold, 100), {test::Cost(C::Gold, 120)}, true},
        {"a change undone by the next quote",
         test::Cost(C::Gold, 100),
         {test::Cost(C::Gold, 120), test::Cost(C::Gold, 120)},
         false},
        {"a first quote of an unpriced entry", nullptr, {test::Cost(C::Gold, 100)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = Entry("tee-sale", c.first);
        for (const auto& quote : c.quotes) {
            // A second entry for the same descriptor plays the server's part. The update gets a
            // raw pointer, so the shared pointer has to hold the entry until the call returns.
            const auto server = Entry("tee-sale", quote);
            entry->UpdateForCart(server.get());
            // Compares shared pointers, not amounts: the entry must hold the very cost object of
            // the quote.
            EXPECT_EQ(entry->Price(), quote);
        }
        EXPECT_EQ(entry->HasPriceChanged(), c.changed);
    }
}

TEST_F(ClosetItemTest, AServerCartUpdatesEntriesByKeyAndDropsTheOnesItLacks) {
    const auto tee = Entry("tee-sale", test::Cost(C::Gold, 100));
    // The colour and the override are set before the update, so the checks below can show that a
    // server quote leaves both alone.
    tee->UpdateColorId(ColorId(4));
    tee->SetOwnedOverride(true);
    const auto hair = Entry("hairfront-sale", test::Cost(C::Bubbles, 20));
    // Holds the cost object itself, so the later comparison also notices a price replaced by an
    // equal one.
    const auto hairPrice = hair->Price();
    const std::vector<ClosetItemPtr> cart{tee, hair};

    const auto bytes = test::ReadClosetFixture("closet_prices");
    const auto* answer =
        test::ShopContentOf<fbs::networking::socket::shop::closet::GetCartPricesResponse>(bytes);
    ASSERT_TRUE(answer);
    // Changes the entries in place through their shared pointers; the const vector only fixes
    // which entries are in the cart. The tee goes from 100 to 120, and the hair, which the answer
    // lacks, goes to amount 0.
    Closet::UpdateCartFrom(cart, Closet::ReadCartPrices(*answer));

    // The quoted entry takes the server's price and remembers the old one;
    // what the user chose for it stays.
    ASSERT_TRUE(tee->Price() && tee->PreviousPrice());
    EXPECT_EQ(tee->Price()->Amount(), 120);
    EXPECT_EQ(tee->PreviousPrice()->Amount(), 100);
    EXPECT_TRUE(tee->HasPriceChanged());
    EXPECT_TRUE(tee->IsAvailable());
    // The inventory does not hold the tee, so the override set above is the one thing that can
    // make it owned.
    EXPECT_TRUE(tee->IsOwned());
    ASSERT_TRUE(tee->Clothing());
    EXPECT_EQ(tee->Clothing()->GetColorId(), ColorId(4));

    // The entry the server no longer has drops out of the purchase with its
    // prices as they were.
    EXPECT_EQ(hair->GetItem().Amount, 0);
    EXPECT_FALSE(hair->IsAvailable());
    EXPECT_EQ(hair->Price(), hairPrice);
    EXPECT_FALSE(hair->PreviousPrice());
    // The hair now has amount 0 and a price, the fresh entry amount 1 and none, yet their keys
    // agree. A dropped entry can therefore still be matched by key.
    EXPECT_EQ(hair->Key(), Entry("hairfront-sale", nullptr)->Key());
}

// Equality takes ownership into account besides the item: these two entries differ in nothing but
// the override, and that alone makes them unequal.
TEST_F(ClosetItemTest, TheOverrideOwnsAnItemTheInventoryLacksAndSetsItApart) {
    const auto overridden = Entry("tee-sale", nullptr, 1, std::nullopt, true);
    const auto plain = Entry("tee-sale", nullptr);
    EXPECT_TRUE(overridden->IsOwned());
    EXPECT_FALSE(plain->IsOwned());
    EXPECT_FALSE(*overridden == *plain);
    EXPECT_TRUE(Closet::ClosetItemEqual{}(ClosetItemPtr(overridden), ClosetItemPtr(overridden)));
    // The functor compares what the pointers lead to and must cope with a null on one side, which
    // equals no entry.
    EXPECT_FALSE(Closet::ClosetItemEqual{}(ClosetItemPtr(overridden), ClosetItemPtr()));
    // What the inventory holds is owned either way, so the two are equal and
    // hash alike.
    const auto owned = Entry("aura-glow", nullptr);
    const auto ownedOverridden = Entry("aura-glow", nullptr, 1, std::nullopt, true);
    EXPECT_TRUE(owned->IsOwned());
    EXPECT_TRUE(*owned == *ownedOverridden);
    EXPECT_EQ(Closet::ClosetItemHash{}(*owned), Closet::ClosetItemHash{}(*ownedOverridden));
    EXPECT_FALSE(*owned == *plain);
}

// An unordered set finds an element by its hash, so a hash that included ownership would lose the
// entry once the user owns it. Ownership may count in equality, because it is read from the
// inventory at each call and changes for the stored entry and the searched one together.
TEST_F(ClosetItemTest, AnEntryFiledBeforeAPurchaseIsFoundAfterIt) {
    const auto tee = Entry("tee-sale", test::Cost(C::Gold, 100));
    std::unordered_set<ClosetItemPtr, Closet::ClosetItemHash, Closet::ClosetItemEqual> selected;
    // Enough buckets that a changed hash lands elsewhere.
    selected.reserve(64);
    selected.insert(tee);
    const std::size_t hashBefore = tee->Hash();
    ASSERT_FALSE(tee->IsOwned());

    // Puts the item straight into the inventory in place of a purchase; the entry itself is not
    // touched.
    _inventory->AddItem(tee->GetItem());

    ASSERT_TRUE(tee->IsOwned());
    EXPECT_EQ(tee->Hash(), hashBefore);
    EXPECT_EQ(selected.count(tee), 1u);
    // Searches with a fresh entry that has no price. It is found because the price counts neither
    // in the hash nor in equality, and because the fresh entry is now owned as well.
    EXPECT_EQ(selected.count(Entry("tee-sale", nullptr)), 1u);
}

// Items that came with the session are not new, and neither is an item the user lacks. The same
// tee entry turns new once its item is added, so the answer comes from the inventory at the time
// of the call and is not stored in the entry.
TEST_F(ClosetItemTest, NewnessComesFromTheUsersOwnClothingOrEmote) {
    EXPECT_FALSE(Entry("aura-glow", nullptr)->IsNew());
    EXPECT_FALSE(Entry("emote-spin", nullptr)->IsNew());
    const auto tee = Entry("tee-sale", test::Cost(C::Gold, 100));
    EXPECT_FALSE(tee->IsNew());
    _inventory->AddItem(tee->GetItem());
    EXPECT_TRUE(tee->IsNew());
}

TEST_F(ClosetItemTest, ThePieceFollowsTheChosenColour) {
    std::shared_ptr<ClothingItem> aura;
    ASSERT_TRUE(_inventory->TryGetItem(ItemKey(ItemType::Clothing, "aura-glow", false, std::nullopt), aura));
    // Built from the inventory's own clothing item rather than from a descriptor, so it starts
    // with the user's colour 3, while the tee below starts with colour 0. It has no price, as
    // nothing is for sale here.
    const ClosetItem owned(*aura, false);
    EXPECT_FALSE(owned.Price());
    ASSERT_TRUE(owned.Clothing());
    EXPECT_EQ(owned.Clothing()->DescriptorId(), "aura-glow");
    EXPECT_EQ(owned.Clothing()->GetColorId(), ColorId(3));

    const auto tee = Entry("tee-sale", test::Cost(C::Gold, 100));
    ASSERT_TRUE(tee->Clothing());
    EXPECT_EQ(tee->Clothing()->GetColorId(), ColorId(0));
    tee->UpdateColorId(ColorId(5));
    EXPECT_EQ(tee->Clothing()->GetColorId(), ColorId(5));

    // The copy keeps the colour, not the override.
    tee->SetOwnedOverride(true);
    // Returns a new entry and leaves the tee as it is. The copy shares the current price object
    // and carries 90 as its previous amount.
    const auto copy = tee->WithPreviousPrice(test::Cost(C::Gold, 90));
    EXPECT_EQ(copy->PreviousPrice()->Amount(), 90);
    EXPECT_EQ(copy->Price(), tee->Price());
    // The tee is not in the inventory, so without the override nothing makes the copy owned.
    EXPECT_FALSE(copy->IsOwned());
    EXPECT_EQ(copy->Clothing()->GetColorId(), ColorId(5));
}

// An emote, a species and a background yield no clothing piece, and they are not linked either. Of
// the two hair parts the back counts as linked, not the front it belongs to, so code that walks
// over entries can tell the dependent part from the main one.
TEST_F(ClosetItemTest, OnlyClothingDressesTheAvatarAndOnlyAHairBackIsLinked) {
    struct Case {
        const char* id;
        bool piece;
        bool linked;
    };
    const std::vector<Case> cases{
        {"tee-sale", true, false},    {"hairfront-sale", true, false}, {"hairback-sale", true, true},
        {"emote-spin", false, false}, {"cat", false, false},           {"bg-sea", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto entry = Entry(c.id, nullptr);
        EXPECT_EQ(entry->Clothing().has_value(), c.piece);
        EXPECT_EQ(entry->IsLinked(*_manager), c.linked);
    }
}

TEST_F(ClosetItemTest, ACartLineCarriesItemPriceFlagsAndOnlyARealGrabId) {
    const auto bytes = test::ReadClosetFixture("closet_page");
    const auto* page =
        test::ShopContentOf<fbs::networking::socket::shop::closet::GetClosetShopItemsResponse>(bytes);
    ASSERT_TRUE(page);
    const Closet::ClosetShopItemsResponse response(*page);
    // The cases below index the first two entries and rely on the order of the fixture's page.
    ASSERT_EQ(response.Items().size(), 3u);

    struct Case {
        ClosetItemPtr entry;
        bool nfi;
        bool marketplace;
        const char* grabId;
    };
    // Has a grab id that is present but empty, which must be treated like none when the line is
    // written.
    const auto emptyGrab = Entry("tee-sale", test::Cost(C::Gold, 100), 1, "");
    const std::vector<Case> cases{
        {response.Items()[0], true, false, nullptr},
        {response.Items()[1], false, true, "g1"},
        {emptyGrab, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry->Key().ToString());
        flatbuffers::FlatBufferBuilder builder;
        // Serialize writes the nested data and returns the table's offset, which Finish makes the
        // root. The buffer may be read only after that.
        builder.Finish(c.entry->Serialize(builder));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        ASSERT_TRUE(verifier.VerifyBuffer<fbs::shop::ClosetShopItem>(nullptr));
        const auto* line = flatbuffers::GetRoot<fbs::shop::ClosetShopItem>(builder.GetBufferPointer());
        ASSERT_TRUE(line->item() && line->price());
        EXPECT_EQ(line->item()->id()->str(), c.entry->GetItem().Id);
        EXPECT_EQ(line->price()->amount(), c.entry->Price()->Amount());
        EXPECT_EQ(line->price()->type(), c.entry->Price()->Type());
        EXPECT_EQ(line->is_nfi(), c.nfi);
        EXPECT_EQ(line->is_marketplace(), c.marketplace);
        if (c.grabId) {
            ASSERT_TRUE(line->available_in_grab_id());
            EXPECT_EQ(line->available_in_grab_id()->str(), c.grabId);
        } else {
            // Asks whether the field was written at all, so an empty string in the line would fail
            // here too.
            EXPECT_FALSE(test::HasField(line, fbs::shop::ClosetShopItem::VT_AVAILABLE_IN_GRAB_ID));
        }
    }

    flatbuffers::FlatBufferBuilder builder;
    // A cart line needs a price, so an entry without one refuses to be written instead of leaving
    // the price out.
    EXPECT_THROW(Entry("tee-sale", nullptr)->Serialize(builder), base::InvalidOperationException);
}

// The three wished items cover a known price that can be had only through a grab, a numbered item
// that can be bought, and an item with no known price. The entries keep the order of the answer,
// which the indexes below rely on.
TEST_F(ClosetItemTest, AWishedItemIsOfferedAtItsLowestKnownPrice) {
    const auto bytes = test::ReadClosetFixture("closet_wishlist");
    const auto* answer = test::ShopContentOf<fbs::networking::socket::shop::GetWishListResponse>(bytes);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->items()->size(), 3u);
    std::vector<ClosetItemPtr> entries;
    for (const auto* wished : *answer->items())
        entries.push_back(std::make_shared<ClosetItem>(Shop::WishlistItem(*wished)));

    // Won only in its grab.
    EXPECT_EQ(entries[0]->AvailableInGrabId(), "g2");
    EXPECT_FALSE(entries[0]->IsAvailable());
    // A known price does not make the entry available: it is kept at 80 although the grab id rules
    // out buying it.
    ASSERT_TRUE(entries[0]->Price());
    EXPECT_EQ(entries[0]->Price()->Amount(), 80);
    // The lowest price is taken as the current one, with no higher offer kept as a previous price.
    EXPECT_FALSE(entries[0]->PreviousPrice());
    EXPECT_FALSE(entries[0]->IsOwned());
    // A numbered item goes into the cart as one.
    EXPECT_TRUE(entries[1]->IsAvailable());
    // The flag is checked on the written line, since that is what the cart receives.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(entries[1]->Serialize(builder));
    EXPECT_TRUE(flatbuffers::GetRoot<fbs::shop::ClosetShopItem>(builder.GetBufferPointer())->is_nfi());
    // Without a known price it cannot be bought.
    EXPECT_FALSE(entries[2]->Price());
    EXPECT_FALSE(entries[2]->IsAvailable());
}

}  // namespace
}  // namespace ql
