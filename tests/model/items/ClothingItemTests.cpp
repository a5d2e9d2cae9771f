/*
 * Checks clothing items built from wire records, descriptors, game items and worn entities, and
 * what they turn into: entities, outfits and pet pieces. The tests share a provider that is filled
 * with descriptors before each one runs, because an item made from a record finds its descriptor
 * by id and throws when there is none. Records come from stored fixtures or are built in place,
 * and pass through VerifiedRoot before they are read. Keys and entities are compared whole where
 * identity matters, since id, binding and stack all take part in it.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OutfitFixtures.h"
#include "TestDescriptorProvider.h"
#include "app/networking/MissingDescriptorException.h"
#include "base/Exceptions.h"
#include "model/items/ClothingItem.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/GameItem.h"
#include "model/items/ItemMetaData.h"
#include "model/items/Outfit.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

class ClothingItems : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the provider exists here although it is
    // declared last.
    ClothingItems() { test::CacheOutfitDescriptors(*provider.provider); }

    // ASSERT works only in functions returning void, so a failed lookup is recorded with its id
    // and the null descriptor still goes back to the caller.
    std::shared_ptr<const ClothingDescriptor> Descriptor(const std::string& id) const {
        std::shared_ptr<const ClothingDescriptor> descriptor;
        EXPECT_TRUE(CachedDescriptorLookups::TryGetDescriptor(provider.provider.get(), id, descriptor)) << id;
        return descriptor;
    }

    test::RegisteredProvider provider;
};

TEST_F(ClothingItems, EachSideOfTheRecordHasItsOwnCountersAndTimes) {
    // What differs between the two sides of the record; values that both sides share are written
    // out in the loop instead.
    struct Case {
        bool accountBound;
        int32_t count, inUse, wornAmount;
        bool starred;
        int64_t acquired, wornAt;
    };
    // One record is read twice, and the binding chooses the side: unbound gives 4 owned with 1 in
    // use, account-bound gives 2 owned with both in use.
    const Case cases[] = {{false, 4, 1, 1, true, 1600000000, 1690000000},
                          {true, 2, 2, 2, false, 1650000000, 1695000000}};
    const auto bytes = test::ReadOutfitFixture("clothing_item");
    const auto* record = test::VerifiedRoot<fbs::clothing::ClothingItem>(bytes);
    ASSERT_NE(record, nullptr);
    for (const Case& c : cases) {
        // The remote flag must show up in IsInRemoteInventory and change nothing else.
        for (bool remote : {true, false}) {
            const ClothingItem item(*record, c.accountBound, remote);
            EXPECT_EQ(item.IsAccountBound(), c.accountBound);
            EXPECT_EQ(item.Count(), c.count) << c.accountBound;
            EXPECT_EQ(item.OwnedAmount(), c.count);
            EXPECT_EQ(item.InUseCount(), c.inUse) << c.accountBound;
            EXPECT_EQ(item.WornAmount(), c.wornAmount) << c.accountBound;
            EXPECT_EQ(item.IsStarred(), c.starred) << c.accountBound;
            // The update time, palette and stack id belong to the record as a whole, so they are
            // the same for both bindings.
            EXPECT_EQ(item.UpdatedAt(), system_clock::time_point(seconds(1700000000)));
            EXPECT_EQ(item.AcquiredAt(), system_clock::time_point(seconds(c.acquired))) << c.accountBound;
            EXPECT_EQ(item.WornAt(), system_clock::time_point(seconds(c.wornAt))) << c.accountBound;
            EXPECT_EQ(item.ActivePalette(), 200);
            EXPECT_EQ(item.IsInRemoteInventory(), remote);
            ASSERT_NE(item.StackId(), nullptr);
            EXPECT_EQ(*item.StackId(), "s-12");
            EXPECT_TRUE(item.IsNFI());
            EXPECT_EQ(item.NFINumber(), 12);
            // The key holds the binding, so the two sides of one record are different items.
            EXPECT_EQ(ItemKey::Of(item), ItemKey(ItemType::Clothing, "shirt", c.accountBound, "s-12"));
        }
    }
}

TEST_F(ClothingItems, ARecordOfAnUncachedPieceIsRefused) {
    flatbuffers::FlatBufferBuilder builder;
    // The record is well formed and passes verification, so the exception can only come from the
    // descriptor missing for its id.
    builder.Finish(fbs::clothing::CreateClothingItemDirect(builder, "nowhere", 1));
    const auto* record = test::VerifiedRoot<fbs::clothing::ClothingItem>(builder);
    ASSERT_NE(record, nullptr);
    EXPECT_THROW(ClothingItem(*record, false, true), MissingDescriptorException);
}

TEST_F(ClothingItems, NumbersTokensStarsAndLinks) {
    // Without metadata there is no stack id, the number reads as -1 and the item counts as a
    // single copy.
    const ClothingItem plain(Descriptor("shirt"), false, nullptr, true);
    EXPECT_EQ(plain.NFINumber(), -1);
    EXPECT_FALSE(plain.IsNFI());
    EXPECT_EQ(plain.StackId(), nullptr);
    EXPECT_TRUE(plain.CanBeStarred());
    EXPECT_EQ(plain.Count(), 1);
    EXPECT_FALSE(plain.IsStarred());

    // Only the token part is filled in. A token is not a number, so NFINumber stays -1, and unlike
    // the plain shirt this one cannot be starred.
    const auto token =
        std::make_shared<const ItemMetaData>(NFTMetadata{"0xcafe", "t-1"}, std::nullopt, std::nullopt);
    const ClothingItem nft(Descriptor("shirt"), true, token, true);
    EXPECT_TRUE(nft.IsNFT());
    EXPECT_FALSE(nft.CanBeStarred());
    EXPECT_EQ(nft.NFINumber(), -1);

    // Of a hair pair, the back piece is the linked one; the front piece is what it hangs on.
    EXPECT_TRUE(ClothingItem(Descriptor("hair-back"), false, nullptr, true).IsLinked());
    EXPECT_FALSE(ClothingItem(Descriptor("hair-front"), false, nullptr, true).IsLinked());
}

TEST_F(ClothingItems, AClothingGameItemBecomesAClothingItemUnderTheSameKey) {
    const auto bytes = test::ReadOutfitFixture("game_item_clothing");
    const auto* record = test::VerifiedRoot<fbs::item::GameItem>(bytes);
    ASSERT_NE(record, nullptr);
    const GameItem gameItem(*record, false);
    const auto item = gameItem.ToItem(false);
    // ToItem returns a general item, so the cast proves that the clothing class was chosen.
    const auto* clothing = dynamic_cast<const ClothingItem*>(item.get());
    ASSERT_NE(clothing, nullptr);
    EXPECT_EQ(clothing->Count(), 3);
    EXPECT_TRUE(clothing->IsAccountBound());
    EXPECT_FALSE(clothing->IsInRemoteInventory());
    EXPECT_EQ(clothing->NFINumber(), 4);
    EXPECT_EQ(ItemKey::Of(*clothing), gameItem.Key());
    EXPECT_EQ(gameItem.Key(), ItemKey(ItemType::Clothing, "scarf", true, "s-4"));

    // A clothing game item whose id names a pet species.
    GameItem wrongKind = gameItem;
    // Only the id of the copy changes; its type still says clothing, so the descriptor found does
    // not fit.
    wrongKind.Id = "cat";
    EXPECT_THROW(wrongKind.ToItem(true), base::InvalidOperationException);
    // An id without a descriptor must give a different exception from an id whose descriptor is of
    // the wrong kind.
    wrongKind.Id = "uncached";
    EXPECT_THROW(wrongKind.ToItem(true), MissingDescriptorException);
}

TEST_F(ClothingItems, AWornPieceBecomesOneCopyInItsColour) {
    // Only the numbered part is set here, the third argument, where the token test above sets the
    // first.
    const auto numbered =
        std::make_shared<const ItemMetaData>(std::nullopt, std::nullopt, NFIItemMetadata{"s", 3});
    const ClothingEntity worn(std::string("hat"), ColorId(6), true, numbered);
    const ClothingItem item(worn, Descriptor("hat"));
    EXPECT_EQ(item.Count(), 1);
    EXPECT_EQ(item.ActivePalette(), 6);
    EXPECT_TRUE(item.IsAccountBound());
    // Shared pointers compare by address, so an equal copy of the metadata would not pass.
    EXPECT_EQ(item.SharedMetadata(), numbered);
    EXPECT_FALSE(item.IsInRemoteInventory());
    EXPECT_EQ(ItemKey::Of(item), worn.Key());
    // And back: the same metadata object, so the entities are equal.
    EXPECT_EQ(ClothingEntity(item, 6), worn);
}

TEST_F(ClothingItems, AnOutfitOfItemsWearsEachInItsOwnColourAndKnowsWhatIsWorn) {
    const std::vector<std::shared_ptr<ClothingItem>> items{
        std::make_shared<ClothingItem>(Descriptor("shirt"), false, nullptr, true),
        std::make_shared<ClothingItem>(Descriptor("hat"), true, nullptr, true)};
    const Outfit outfit(items, true);
    ASSERT_EQ(outfit.ClothingCount(), 2u);
    // No palette was set on either item, so each piece carries the colour -1.
    for (const ClothingEntity& piece : outfit.Clothing())
        EXPECT_EQ(piece.GetColorId().Raw, -1);

    struct Case {
        const char* id;
        bool accountBound;
        bool worn;
    };
    // A piece counts as worn only when both id and binding match: the outfit has an unbound shirt
    // and a bound hat, so the same ids with the other binding are not equipped.
    const Case cases[] = {{"shirt", false, true},
                          {"shirt", true, false},
                          {"hat", true, true},
                          {"hat", false, false},
                          {"hair-front", false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(outfit.IsEquipped(ClothingItem(Descriptor(c.id), c.accountBound, nullptr, true)), c.worn)
            << c.id << " bound " << c.accountBound;
}

TEST_F(ClothingItems, APetPieceIsWrittenWithItsBindingToThePetEvenWhenFalse) {
    struct Case {
        bool equipped, characterBound, accountBound;
        int32_t palette;
        int8_t wirePalette;
    };
    // The wire keeps the palette in one signed byte. 300 is 256 + 44, so 44 is what remains, while
    // -1 and 2 fit and come through unchanged.
    const Case cases[] = {
        {false, false, false, 300, 44}, {true, true, true, -1, -1}, {true, false, true, 2, 2}};
    for (const Case& c : cases) {
        ClothingItem owned(Descriptor("cat-cap"), c.accountBound, nullptr, true);
        owned.SetActivePalette(c.palette);
        const CharacterInventoryItem item(owned, c.equipped, c.characterBound);
        // The entity in memory keeps the full palette, 300 in the first case; the narrowing
        // happens only on writing.
        EXPECT_EQ(item.Entity(), ClothingEntity(std::string("cat-cap"), ColorId(c.palette), c.accountBound));
        EXPECT_EQ(item.Metadata(), nullptr);
        flatbuffers::FlatBufferBuilder builder;
        // Serialize writes the table into the builder and returns its offset, which Finish makes
        // the root.
        builder.Finish(item.Serialize(builder));
        const auto* table = test::VerifiedRoot<fbs::character::CharacterInventoryItem>(builder);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->descriptor_id()->str(), "cat-cap");
        EXPECT_EQ(table->active_palette(), c.wirePalette);
        EXPECT_EQ(table->equipped(), c.equipped);
        EXPECT_EQ(table->character_bound(), c.characterBound);
        EXPECT_EQ(table->account_bound(), c.accountBound);

        // Reading back cannot restore the lost bits, so the palette and the entity's colour are
        // both compared with the wire value, 44 for the first case.
        const CharacterInventoryItem read(*table, Descriptor("cat-cap"));
        EXPECT_EQ(read.Equipped(), c.equipped);
        EXPECT_EQ(read.IsCharacterBound(), c.characterBound);
        EXPECT_EQ(read.IsAccountBound(), c.accountBound);
        EXPECT_EQ(read.ActivePalette(), c.wirePalette);
        EXPECT_EQ(read.Entity().GetColorId().Raw, c.wirePalette);
    }
}

TEST_F(ClothingItems, UpdatingAPetPieceLeavesItsEntityAlone) {
    CharacterInventoryItem item(ClothingItem(Descriptor("cat-cap"), false, nullptr, true), false, false);
    // Held by value, so that the comparison after the update is with the old state and not with
    // the item itself.
    const ClothingEntity before = item.Entity();
    // Both flags start out false, so each of them really changes here.
    item.UpdateItem(true, true);
    EXPECT_TRUE(item.Equipped());
    EXPECT_TRUE(item.IsCharacterBound());
    EXPECT_EQ(item.Entity(), before);
}

}  // namespace
}  // namespace ql
