/*
 * Exercises pets as entities, shared info, inventory items and species descriptors, plus one token
 * item, by building them from flatbuffer records or in memory and comparing what they report. A
 * fixture caches the outfit descriptors and reads one pet entity record before a test body runs.
 * Tests then follow the data from the wire into the model, through equipping, copying or
 * serializing, and back out again. Clothing is mostly compared as a list of descriptor ids, so
 * that order and duplicates count as well as content. Tables read from a record point into its
 * bytes, so those bytes have to outlive them.
 */
#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OutfitFixtures.h"
#include "TestDescriptorProvider.h"
#include "base/Exceptions.h"
#include "model/items/CharacterDescriptor.h"
#include "model/items/ClothingItem.h"
#include "model/items/DescriptorLookups.h"
#include "model/items/GameItem.h"
#include "model/items/ItemMetaData.h"
#include "model/items/NFTItem.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using Ids = std::vector<std::string>;

// A piece without a descriptor id is listed as <null> instead of being skipped, so positions and
// list length still match the clothing.
Ids IdsOf(std::span<const ClothingEntity> clothing) {
    Ids ids;
    for (const ClothingEntity& entity : clothing)
        ids.push_back(entity.DescriptorId().value_or("<null>"));
    return ids;
}

// Works on lists of pointers to items, where IdsOf takes entities by value. A const reference lets
// it accept both a stored list and a temporary one returned by a call.
template <class Items>
Ids ItemIdsOf(const Items& items) {
    Ids ids;
    for (const auto& item : items)
        ids.push_back(item->DescriptorId());
    return ids;
}

// Colour serves to tell apart two pieces of the same descriptor, and the bound flag makes a piece
// that does not match an unbound one of the same id.
ClothingEntity Piece(const std::string& id, int32_t colour = 0, bool bound = false) {
    return ClothingEntity(id, ColorId(colour), bound);
}

class Pets : public ::testing::Test {
protected:
    // petTable points into petBytes, so the vector is filled first and must not change afterwards.
    // ASSERT macros cannot be used in a constructor, which is why the tests that read petTable
    // check it for null themselves.
    Pets() {
        test::CacheOutfitDescriptors(*provider.provider);
        petBytes = test::ReadOutfitFixture("pet_entity");
        petTable = test::VerifiedRoot<fbs::character::CharacterEntity>(petBytes);
    }

    // The pointer starts out null, and a miss records a failure naming the id but still returns.
    // Tests that dereference the result therefore assert that it is not null first.
    template <class T>
    std::shared_ptr<const T> Cached(const std::string& id) const {
        std::shared_ptr<const T> descriptor;
        EXPECT_TRUE(CachedDescriptorLookups::TryGetDescriptor(provider.provider.get(), id, descriptor)) << id;
        return descriptor;
    }

    // The pieces go in through the outfit and count as traits; the list of equipped pieces starts
    // empty. The stack id "7" is what ends up in ids such as "cat_7".
    std::shared_ptr<PetInfo> InfoWearing(std::vector<ClothingEntity> traits) const {
        return std::make_shared<PetInfo>("Mittens", "7", std::make_shared<Outfit>(std::move(traits), true));
    }

    test::RegisteredProvider provider;
    std::vector<uint8_t> petBytes;
    const fbs::character::CharacterEntity* petTable = nullptr;
};

// The entity answers from its current info, so replacing the info changes its id and outfit at
// once. The id joins the descriptor id and the stack id: "cat" and "7" give "cat_7".
TEST_F(Pets, APetsIdAndOutfitFollowItsInfo) {
    PetEntity pet("cat", InfoWearing({Piece("t1")}), nullptr);
    EXPECT_EQ(pet.Id(), "cat_7");
    EXPECT_EQ(pet.GetOutfit(), pet.Info()->GetOutfit());
    EXPECT_EQ(pet.Key(), ItemKey(ItemType::Pet, "cat", false, "7"));

    // Without info the id falls back to the bare descriptor id, and the outfit is an empty one
    // with fallbacks rather than null. Setting an outfit throws in this state, because the outfit
    // belongs to the info.
    pet.SetPetInfo(nullptr);
    EXPECT_EQ(pet.Id(), "cat");
    ASSERT_NE(pet.GetOutfit(), nullptr);
    EXPECT_EQ(pet.GetOutfit()->ClothingCount(), 0u);
    EXPECT_TRUE(pet.GetOutfit()->IncludeFallbacks());
    EXPECT_THROW(pet.UpdateOutfit(std::make_shared<Outfit>()), base::InvalidOperationException);

    auto info = InfoWearing({});
    pet.SetPetInfo(info);
    const auto outfit = std::make_shared<Outfit>(std::vector<ClothingEntity>{Piece("e1")}, true);
    // The new outfit is stored in the shared info, so the info and the entity both hand back this
    // same object, not an equal copy.
    pet.UpdateOutfit(outfit);
    EXPECT_EQ(info->GetOutfit(), outfit);
    EXPECT_EQ(pet.GetOutfit(), outfit);
}

// The outfit is the traits that are not also equipped, followed by the equipped pieces in their
// order. With traits t1, t2 and equipped e1, t2, the trait t2 is dropped from the front and the
// result is t1, e1, t2.
TEST_F(Pets, TraitsNotWornGoInFrontOfTheEquippedClothing) {
    ASSERT_NE(petTable, nullptr);
    // The capture has to exist before the entity is built, since the missing descriptor is
    // reported during construction.
    test::WarningLines warnings;
    const PetEntity pet(*petTable, provider.provider.get());
    ASSERT_NE(pet.Info(), nullptr);
    EXPECT_EQ(pet.Id(), "cat_7");
    EXPECT_EQ(IdsOf(pet.Info()->Traits()), (Ids{"t1", "t2"}));
    EXPECT_EQ(IdsOf(pet.Info()->Equipped()), (Ids{"e1", "t2"}));
    EXPECT_EQ(IdsOf(pet.GetOutfit()->Clothing()), (Ids{"t1", "e1", "t2"}));
    EXPECT_TRUE(pet.GetOutfit()->IncludeFallbacks());
    // Clothing of an unknown descriptor is left out of the pet's inventory.
    EXPECT_EQ(ItemIdsOf(pet.Info()->InventoryItems()), (Ids{"cat-cap", "cat-scarf"}));
    EXPECT_EQ(warnings.lines, (Ids{"Missing pet clothing descriptor: unknown-sock"}));
}

TEST_F(Pets, EquippingTwiceWearsTwoAndUnequippingTakesTheFirst) {
    auto info = InfoWearing({Piece("t1")});
    // The same descriptor is equipped twice without being merged; colours 1 and 2 mark which piece
    // is which.
    info->EquipItem(Piece("e1", 1));
    info->EquipItem(Piece("e1", 2));
    // Matching ignores colour, as colour 0 finds pieces of colours 1 and 2, but the bound flag has
    // to agree.
    EXPECT_TRUE(info->IsEquipped(Piece("e1")));
    EXPECT_FALSE(info->IsEquipped(Piece("e1", 0, true)));
    // The outfit waits for UpdateOutfit.
    EXPECT_EQ(IdsOf(info->GetOutfit()->Clothing()), (Ids{"t1"}));
    info->UpdateOutfit();
    EXPECT_EQ(IdsOf(info->GetOutfit()->Clothing()), (Ids{"t1", "e1", "e1"}));

    // One call removes one piece, the first that matches: colour 1 goes and colour 2 stays.
    // Unequipping a piece with no match, here the bound one, changes nothing and does not throw.
    info->UnequipItem(Piece("e1"));
    ASSERT_EQ(info->Equipped().size(), 1u);
    EXPECT_EQ(info->Equipped()[0].GetColorId().Raw, 2);
    info->UnequipItem(Piece("e1", 0, true));
    EXPECT_EQ(info->Equipped().size(), 1u);
}

TEST_F(Pets, ThePetInventoryListsEquippedPiecesFirstThenRarestThenByName) {
    auto info = InfoWearing({});
    // The scarf is worn before the cap although the cap is rarer and comes first by name, so a
    // result with the scarf ahead can come from nothing but the order worn.
    info->EquipItem(Piece("cat-scarf"));
    info->EquipItem(Piece("cat-cap"));
    const auto item = [this](const std::string& id, bool equipped) {
        return std::make_shared<CharacterInventoryItem>(
            ClothingItem(Cached<ClothingDescriptor>(id), false, nullptr, true), equipped, true);
    };
    // Each item carries its own equipped flag, set apart from the info's list; the list supplies
    // the order among worn pieces. The cases hold raw pointers, so these locals have to outlive
    // the table.
    const auto scarfOn = item("cat-scarf", true);
    const auto capOn = item("cat-cap", true);
    const auto capOff = item("cat-cap", false);
    const auto apronOff = item("cat-apron", false);
    const auto scarfOff = item("cat-scarf", false);
    const auto plainOff = item("e1", false);
    struct Case {
        const char* name;
        const CharacterInventoryItem* a;
        const CharacterInventoryItem* b;
        int expected;
    };
    // Results are compared exactly, so the sorter must return -1, 0 or 1 and not just any number
    // of the right sign. The rows go down the tie-breaks: null, equipped, order worn, rarity,
    // name. An unequipped Mythical cap beats a Common apron even though "cat-apron" is the earlier
    // name. The reversed rows check that swapping the arguments flips the sign.
    const Case cases[] = {
        {"the same item", capOff.get(), capOff.get(), 0},
        {"none first", nullptr, capOff.get(), -1},
        {"none first, reversed", capOff.get(), nullptr, 1},
        {"equipped in the order worn", scarfOn.get(), capOn.get(), -1},
        {"equipped in the order worn, reversed", capOn.get(), scarfOn.get(), 1},
        {"equipped before unequipped", scarfOn.get(), capOff.get(), -1},
        {"unequipped after equipped", capOff.get(), scarfOn.get(), 1},
        {"Mythical before Common", capOff.get(), apronOff.get(), -1},
        {"Common before None", apronOff.get(), plainOff.get(), -1},
        {"equal rarity by name", apronOff.get(), scarfOff.get(), -1},
        {"equal rarity by name, reversed", scarfOff.get(), apronOff.get(), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info->InventoryItemsSorter(c.a, c.b), c.expected) << c.name;
}

// While no inventory item carries the equipped flag, the worn pieces are turned into items and put
// in front of the inventory. Three pieces are worn, the one with an unknown descriptor is dropped
// with a warning, and the apron follows, which makes three items.
TEST_F(Pets, WornPiecesLeadTheInventoryWhileNothingInItIsMarkedEquipped) {
    flatbuffers::FlatBufferBuilder builder;
    const std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> none;
    // Flatbuffers are built from the inside out: child tables and vectors have to be complete
    // before the table that refers to them is begun. Passing the empty vector writes a list of
    // length zero, where a null pointer would leave the field absent.
    const auto traits = fbs::clothing::CreateClothingEntityListDirect(builder, &none);
    const std::vector<flatbuffers::Offset<fbs::clothing::ClothingEntity>> worn{
        fbs::clothing::CreateClothingEntityDirect(builder, "e1", 0, 4),
        fbs::clothing::CreateClothingEntityDirect(builder, "unknown-bow"),
        fbs::clothing::CreateClothingEntityDirect(builder, "cat-scarf")};
    const auto equipped = fbs::clothing::CreateClothingEntityListDirect(builder, &worn);
    const std::vector<flatbuffers::Offset<fbs::character::CharacterInventoryItem>> inventory{
        fbs::character::CreateCharacterInventoryItemDirect(builder, "cat-apron", 0, false, true)};
    builder.Finish(
        fbs::character::CreateCharacterInfoDirect(builder, "7", "Mittens", traits, equipped, &inventory));
    const auto* table = test::VerifiedRoot<fbs::character::CharacterInfo>(builder);
    ASSERT_NE(table, nullptr);
    test::WarningLines warnings;
    const PetInfo info(*table, provider.provider.get());

    const auto all = info.GetAllInventoryItems();
    EXPECT_EQ(ItemIdsOf(all), (Ids{"e1", "cat-scarf", "cat-apron"}));
    ASSERT_EQ(all.size(), 3u);
    // The first two entries are the ones made from worn pieces, and they come out equipped and
    // bound to the character.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(all[i]->Equipped());
        EXPECT_TRUE(all[i]->IsCharacterBound());
    }
    // Colour 4 was set on the worn piece and is carried over to the item made from it. The apron,
    // in contrast, is the inventory's own object and not a copy.
    EXPECT_EQ(all[0]->Entity().GetColorId().Raw, 4);
    EXPECT_EQ(all[2], info.InventoryItems()[0]);
    EXPECT_EQ(warnings.lines, (Ids{"Missing pet clothing descriptor: unknown-bow"}));

    // Once a piece of the inventory is marked equipped, the inventory is
    // the whole list.
    info.InventoryItems()[0]->SetEquipped(true);
    // The worn e1 and cat-scarf disappear from the result because one set flag is enough to switch
    // the made-up items off. The flag could be changed on a const info since its list holds
    // pointers to the items.
    EXPECT_EQ(ItemIdsOf(info.GetAllInventoryItems()), (Ids{"cat-apron"}));
}

// Everything is checked after a full trip from the fixture through the model, a new buffer and a
// second model.
TEST_F(Pets, ASerializedPetEntityReadsBackWhole) {
    ASSERT_NE(petTable, nullptr);
    const PetEntity pet(*petTable, provider.provider.get());
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(pet.Serialize(builder));
    const auto* table = test::VerifiedRoot<fbs::character::CharacterEntity>(builder);
    ASSERT_NE(table, nullptr);
    // A pet is written with the behaviour of following its owner and without an outfit table. The
    // outfit is worked out again from traits and equipped pieces on reading, so the two outfits
    // are matched by id at the end and not by address.
    EXPECT_EQ(table->behavior_type(), fbs::character::AnyBehavior::FollowOwnerBehavior);
    EXPECT_NE(table->behavior_as_FollowOwnerBehavior(), nullptr);
    EXPECT_EQ(table->outfit(), nullptr);
    EXPECT_EQ(table->descriptor_version(), 0);

    const PetEntity back(*table, provider.provider.get());
    EXPECT_EQ(back.DescriptorId(), "cat");
    EXPECT_TRUE(back.IsAccountBound());
    EXPECT_EQ(back.Id(), "cat_7");
    ASSERT_NE(back.Metadata(), nullptr);
    EXPECT_EQ(*back.Metadata(), *pet.Metadata());
    // Equal metadata would also result if both sides had lost the token, so one value is checked
    // against the fixture's own.
    ASSERT_TRUE(back.Metadata()->NFTData().has_value());
    EXPECT_EQ(back.Metadata()->NFTData()->TokenId, "t-99");

    const PetInfo& info = *back.Info();
    EXPECT_EQ(info.StackId(), "7");
    EXPECT_EQ(info.Name(), "Mittens");
    EXPECT_EQ(info.Traits(), pet.Info()->Traits());
    EXPECT_EQ(info.Equipped(), pet.Info()->Equipped());
    // A negative colour id has to survive the trip as -1 and not be turned into 0.
    EXPECT_EQ(info.Traits()[1].GetColorId().Raw, -1);
    ASSERT_EQ(info.InventoryItems().size(), 2u);
    // The inventory lists hold pointers, and comparing them directly would compare addresses,
    // which differ between two entities. The fields are compared one by one instead.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& a = *info.InventoryItems()[i];
        const auto& b = *pet.Info()->InventoryItems()[i];
        EXPECT_EQ(a.DescriptorId(), b.DescriptorId());
        EXPECT_EQ(a.ActivePalette(), b.ActivePalette());
        EXPECT_EQ(a.Equipped(), b.Equipped());
        EXPECT_EQ(a.IsCharacterBound(), b.IsCharacterBound());
        EXPECT_EQ(a.IsAccountBound(), b.IsAccountBound());
    }
    // The fixture's cap is not bound to the pet, against the wire's default.
    EXPECT_FALSE(info.InventoryItems()[0]->IsCharacterBound());
    EXPECT_TRUE(info.InventoryItems()[0]->Equipped());
    EXPECT_EQ(info.InventoryItems()[0]->ActivePalette(), 2);
    EXPECT_TRUE(info.InventoryItems()[1]->IsAccountBound());
    ASSERT_TRUE(info.DescriptorInfoOverride().has_value());
    EXPECT_EQ(info.DescriptorInfoOverride()->Name, "Sir Mittens");
    EXPECT_EQ(info.DescriptorInfoOverride()->ImageUrl, "https://img/mittens.png");
    // A missing thumbnail address stays absent and does not become an empty string.
    EXPECT_EQ(info.DescriptorInfoOverride()->ThumbnailUrl, std::nullopt);
    EXPECT_EQ(info.RarityOverride(), ItemRarity::Legendary);
    EXPECT_EQ(back.GetOutfit()->Id(), pet.GetOutfit()->Id());
}

// The refusal comes before anything is written: the builder is still empty after the throw, so no
// half-built table is left in it.
TEST_F(Pets, APetWithoutInfoIsNotWritten) {
    const PetEntity pet("cat", nullptr, nullptr);
    flatbuffers::FlatBufferBuilder builder;
    EXPECT_THROW(pet.Serialize(builder), base::InvalidOperationException);
    EXPECT_EQ(builder.GetSize(), 0u);
}

// One record holds two sets of counters and times, and the accountBound argument chooses which set
// the item shows. The update time is shared by both.
TEST_F(Pets, EachSideOfThePetRecordHasItsOwnCountersAndTimes) {
    struct Case {
        bool accountBound;
        int32_t count, inUse;
        bool starred;
        int64_t acquired, equippedAt;
    };
    // Every column differs between the two rows, so a value taken from the wrong side fails the
    // test.
    const Case cases[] = {{false, 1, 0, true, 1600000000, 1610000000},
                          {true, 3, 1, false, 1650000000, 1660000000}};
    const auto bytes = test::ReadOutfitFixture("character_item");
    const auto* record = test::VerifiedRoot<fbs::character::CharacterItem>(bytes);
    ASSERT_NE(record, nullptr);
    for (const Case& c : cases) {
        const PetItem pet(*record, Cached<CharacterDescriptor>("cat"), c.accountBound);
        EXPECT_EQ(pet.Count(), c.count) << c.accountBound;
        EXPECT_EQ(pet.InUseCount(), c.inUse) << c.accountBound;
        EXPECT_EQ(pet.IsStarred(), c.starred) << c.accountBound;
        EXPECT_EQ(pet.UpdatedAt(), system_clock::time_point(seconds(1700000000)));
        EXPECT_EQ(pet.AcquiredAt(), system_clock::time_point(seconds(c.acquired)));
        EXPECT_EQ(pet.EquippedAt(), system_clock::time_point(seconds(c.equippedAt)));
        EXPECT_EQ(pet.Id(), "cat_7");
        // The id is "cat_7" on both sides; the bound flag in the key is what keeps the two items
        // apart.
        EXPECT_EQ(ItemKey::Of(pet), ItemKey(ItemType::Pet, "cat", c.accountBound, "7"));
        EXPECT_EQ(pet.ToGameItemType(), GameItemType::Pet);
    }
}

TEST_F(Pets, ACopiedPetLosesItsOverrideAndSharesNoLists) {
    const auto bytes = test::ReadOutfitFixture("character_item");
    const auto* record = test::VerifiedRoot<fbs::character::CharacterItem>(bytes);
    ASSERT_NE(record, nullptr);
    const PetItem pet(*record, Cached<CharacterDescriptor>("cat"), false);
    // Legendary comes from the override in the pet's info, while the cat descriptor itself is
    // Rare. The copy leaves the override behind and so falls back to Rare.
    EXPECT_EQ(pet.Rarity(), ItemRarity::Legendary);
    const auto copy = PetItem::CopyOf(pet);
    EXPECT_EQ(copy->Rarity(), ItemRarity::Rare);
    EXPECT_EQ(copy->Id(), "cat_7");
    EXPECT_EQ(copy->Count(), pet.Count());
    EXPECT_TRUE(copy->IsStarred());
    EXPECT_NE(copy->Info(), pet.Info());
    // The copy has its own info, so equipping on it leaves the original's list empty. The copy's
    // outfit still shows just t1 because equipping does not rebuild the outfit until UpdateOutfit
    // is called.
    copy->Info()->EquipItem(Piece("e1"));
    EXPECT_TRUE(pet.Info()->Equipped().empty());
    EXPECT_EQ(IdsOf(copy->Info()->GetOutfit()->Clothing()), (Ids{"t1"}));

    // An item made from a descriptor alone has no info to copy, and this is refused with an
    // exception instead of giving a pet without info.
    EXPECT_THROW(PetItem::CopyOf(PetItem(Cached<CharacterDescriptor>("cat"))), base::ArgumentNullException);
}

// The cat's parent is feline, so pieces for either fit it. A dog's piece does not, and neither
// does the humanoid shirt.
TEST_F(Pets, ClothingFitsTheSpeciesAndItsParentButNeverAHumanoidPiece) {
    const PetItem cat(Cached<CharacterDescriptor>("cat"));
    EXPECT_EQ(cat.Id(), "cat");
    EXPECT_EQ(cat.StackId(), nullptr);
    struct Case {
        const char* clothing;
        bool fits;
    };
    const Case cases[] = {
        {"cat-cap", true}, {"feline-collar", true}, {"dog-collar", false}, {"shirt", false}};
    for (const Case& c : cases)
        EXPECT_EQ(cat.MatchesClothingItem(
                      ClothingItem(Cached<ClothingDescriptor>(c.clothing), false, nullptr, true)),
                  c.fits)
            << c.clothing;
    // The parent itself has no parent: the child's clothing is not its own.
    const PetItem feline(Cached<CharacterDescriptor>("feline"));
    EXPECT_FALSE(feline.MatchesClothingItem(
        ClothingItem(Cached<ClothingDescriptor>("cat-cap"), false, nullptr, true)));

    ASSERT_NE(petTable, nullptr);
    const PetEntity entity(*petTable, provider.provider.get());
    // A pet item built from a descriptor has no info, so it is dressed by going through a game
    // item that borrows the entity's info.
    GameItem gameItem(cat);
    gameItem.PetInfo = entity.Info();
    const PetItem dressed(gameItem);
    // The pet's inventory holds cat-cap and cat-scarf, so the cap is found and the apron is not. A
    // pet without info answers false and does not fail.
    EXPECT_TRUE(
        dressed.HasBoundItem(ClothingItem(Cached<ClothingDescriptor>("cat-cap"), true, nullptr, true)));
    EXPECT_FALSE(
        dressed.HasBoundItem(ClothingItem(Cached<ClothingDescriptor>("cat-apron"), false, nullptr, true)));
    EXPECT_FALSE(cat.HasBoundItem(ClothingItem(Cached<ClothingDescriptor>("cat-cap"), false, nullptr, true)));
}

TEST_F(Pets, APetGameItemBecomesAPetItemWithItsPet) {
    const auto bytes = test::ReadOutfitFixture("game_item_pet");
    const auto* record = test::VerifiedRoot<fbs::item::GameItem>(bytes);
    ASSERT_NE(record, nullptr);
    const GameItem gameItem(*record, false);
    ASSERT_NE(gameItem.PetInfo, nullptr);
    EXPECT_EQ(gameItem.Key(), ItemKey(ItemType::Pet, "cat", false, "9"));

    const auto item = gameItem.ToItem(true);
    // ToItem hands back a general item pointer; the cast gives null if another kind of item was
    // made, which the next line catches.
    const auto pet = std::dynamic_pointer_cast<PetItem>(item);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->Info(), gameItem.PetInfo);
    // The item's own id lacks the stack id here, yet its key still has "9" and the entity made
    // from it is "cat_9". Compare such items by key and not by id.
    EXPECT_EQ(pet->Id(), "cat");
    EXPECT_EQ(ItemKey::Of(*pet), gameItem.Key());
    // Back to a game item, the pet keeps its key.
    EXPECT_EQ(GameItem(*pet).Key(), gameItem.Key());

    // An entity made from the item shares its info.
    const PetEntity entity(*pet);
    EXPECT_EQ(entity.Info(), pet->Info());
    EXPECT_EQ(entity.Id(), "cat_9");
    // Renaming through the item shows up in the entity because both point to one info, unlike a
    // pet made by CopyOf.
    pet->Info()->UpdateName("Thomas");
    EXPECT_EQ(entity.Info()->Name(), "Thomas");
}

TEST_F(Pets, AnOutfitWearsThePetItemOfItsPetsKey) {
    const auto bytes = test::ReadOutfitFixture("character_item");
    const auto* record = test::VerifiedRoot<fbs::character::CharacterItem>(bytes);
    ASSERT_NE(record, nullptr);
    // Both items come from the same record and share the id "cat_7", differing just in the
    // account-bound flag. The outfit matches on the whole key, so the bound twin does not count as
    // worn.
    const PetItem tradable(*record, Cached<CharacterDescriptor>("cat"), false);
    const PetItem bound(*record, Cached<CharacterDescriptor>("cat"), true);
    const Outfit without;
    const Outfit with(std::vector<ClothingEntity>{}, std::make_shared<PetEntity>(tradable), true);
    // Asking about null means asking whether no pet is worn, so it is true for an outfit without a
    // pet and false for one with a pet.
    EXPECT_TRUE(without.IsEquipped(nullptr));
    EXPECT_FALSE(without.IsEquipped(&tradable));
    EXPECT_FALSE(with.IsEquipped(nullptr));
    EXPECT_TRUE(with.IsEquipped(&tradable));
    EXPECT_FALSE(with.IsEquipped(&bound));
}

TEST_F(Pets, SpeciesReadFromTheWire) {
    const auto cat = Cached<CharacterDescriptor>("cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->Type(), ItemDescriptorType::Character);
    EXPECT_EQ(cat->Name(), "Cat");
    EXPECT_EQ(cat->ParentId(), "feline");
    EXPECT_EQ(cat->Rarity(), ItemRarity::Rare);
    EXPECT_TRUE(cat->IsTradable());
    EXPECT_FALSE(cat->IsBuiltIn());
    EXPECT_FALSE(cat->HasIconOverride());
    EXPECT_EQ(cat->SkeletonType(), fbs::character::SkeletonType::Character);

    const auto feline = Cached<CharacterDescriptor>("feline");
    ASSERT_NE(feline, nullptr);
    // The parent has shop attributes with rarity None, which is a different state from having no
    // attributes at all, as with the local species below.
    ASSERT_NE(feline->GetShopAttributes(), nullptr);
    EXPECT_EQ(feline->Rarity(), ItemRarity::None);
    EXPECT_FALSE(feline->IsTradable());
    EXPECT_EQ(feline->ParentId(), std::nullopt);

    // A species made in memory without attributes counts as built in and uses its id as its name.
    const CharacterDescriptor local("bunny", std::nullopt, std::string("pets/bunny"),
                                    fbs::character::SkeletonType::Item);
    EXPECT_EQ(local.Name(), "bunny");
    EXPECT_TRUE(local.IsBuiltIn());
    EXPECT_EQ(local.GetShopAttributes(), nullptr);
}

TEST_F(Pets, ATokenOutfitIsOneStarredBoundItemFoundByIdWithoutAsking) {
    const auto bytes = test::ReadOutfitFixture("nft_outfit");
    const auto* record = test::VerifiedRoot<fbs::clothing::NFTOutfit>(bytes);
    ASSERT_NE(record, nullptr);
    // The item keeps the outfit object it is given, as the pointer comparison below shows.
    const auto outfit = std::make_shared<Outfit>(std::vector<ClothingEntity>{Piece("shirt", 1)}, true);
    const NFTItem item(*record, outfit);
    EXPECT_EQ(item.Count(), 1);
    EXPECT_TRUE(item.IsStarred());
    EXPECT_TRUE(item.IsAccountBound());
    EXPECT_FALSE(item.IsTradable());
    EXPECT_EQ(item.Metadata(), nullptr);
    // A token has no matching game item type and reports Unknown, although its own item type is
    // NFT.
    EXPECT_EQ(item.ToGameItemType(), GameItemType::Unknown);
    EXPECT_EQ(item.Type(), ItemType::NFT);
    EXPECT_EQ(item.GetOutfit(), outfit);
    EXPECT_EQ(item.Description(), "A suit for the moon");
    EXPECT_EQ(item.Name(), "Moon Suit");

    const auto descriptor = Cached<NFTDescriptor>("nft-1");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->PreviewUrl(), "https://img/moon.png");
    EXPECT_EQ(descriptor->Type(), ItemDescriptorType::Unknown);
    // The descriptor was already at hand when looked up, so no load was requested from the
    // provider.
    EXPECT_TRUE(provider->loads.empty());
}

}  // namespace
}  // namespace ql
