// Reading descriptors from the wire: asset versions, the descriptor union,
// clothing and emote descriptors.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/items/ClothingDescriptor.h"
#include "model/items/CurrencyDescriptor.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/GameItemDescriptor.h"
#include "model/items/ItemDescriptorExtensions.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"
#include "protocol/User_generated.h"
#include "protocol/VerifiedBuffer.h"
#include "tests/model/items/DescriptorFixtures.h"

namespace ql {
namespace {

namespace user = fbs::networking::socket::user;

// Builds FlatBuffers tables in memory, or reads fixture files, and checks what the descriptor
// classes make of them: ids, dependencies, asset versions, ownership, rarity and restrictions. The
// helper classes keep the builder and hand out a root pointer that leads into its buffer, so a
// helper object has to outlive the use of that pointer. The clothing helper also serves the
// extension tests at the end, which rest on the shop attributes it writes or leaves out.
struct Entry {
    uint32_t format;
    uint32_t version;
};

// An AssetInfo with the entries in order; none for an absent table.
class AssetInfoBuffer {
public:
    explicit AssetInfoBuffer(std::optional<std::vector<Entry>> entries) {
        // Without a list no table is built and _info stays null, while an empty list goes on and
        // gives a table with an empty vector. The cases below cover both.
        if (!entries)
            return;
        std::vector<flatbuffers::Offset<fbs::asset::AssetVersion>> versions;
        // Entries list the format first and CreateAssetVersion takes the version first, so the two
        // change places here. The entry {3, 7} is version 7 in format 3.
        for (const auto& e : *entries)
            versions.push_back(fbs::asset::CreateAssetVersion(_builder, e.version, e.format));
        _builder.Finish(fbs::asset::CreateAssetInfo(_builder, _builder.CreateVector(versions)));
        _info = flatbuffers::GetRoot<fbs::asset::AssetInfo>(_builder.GetBufferPointer());
    }
    const fbs::asset::AssetInfo* Info() const { return _info; }

private:
    flatbuffers::FlatBufferBuilder _builder;
    const fbs::asset::AssetInfo* _info = nullptr;
};

TEST(DescriptorUtilsTest, AssetVersionIsTheBestReadableFormatAboveTheFloor) {
    struct Case {
        std::optional<std::vector<Entry>> entries;
        // -1 asks for the default floor; other values replace it. The floor itself is allowed:
        // format 4 passes a minimum of 4 and gives version 10.
        int minimum;
        // 0 stands for no usable version. With a minimum of 2, {5, 9} alone gives 0, but beside
        // {3, 7} it is passed over as unreadable and the answer is 7.
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        // The best readable format is 3, below the default floor of 4.
        {std::vector<Entry>{{3, 7}, {5, 9}}, -1, 0},
        {std::vector<Entry>{{3, 7}, {5, 9}}, 2, 7},
        // Equal formats: the first wins.
        {std::vector<Entry>{{4, 10}, {4, 12}}, -1, 10},
        {std::vector<Entry>{{4, 10}, {4, 12}}, 4, 10},
        {std::vector<Entry>{{5, 9}}, 2, 0},
        {std::vector<Entry>{}, 2, 0},
        {std::nullopt, -1, 0},
    };
    for (const auto& c : cases) {
        const AssetInfoBuffer buffer(c.entries);
        EXPECT_EQ(DescriptorUtils::GetAssetVersion(buffer.Info(), c.minimum), c.expected)
            << "minimum " << c.minimum << ", " << (c.entries ? c.entries->size() : 0) << " entries";
    }
}

class WireDescriptorTest : public ::testing::Test {
protected:
    const user::GetDescriptorsResponse* Open(const std::string& fixture) {
        _bytes = test::ReadFixture(fixture);
        _buffer = VerifiedBuffer<user::GetDescriptorsResponse>::Open(_bytes, fixture.c_str());
        return _buffer.Root();
    }

    std::vector<uint8_t> _bytes;
    VerifiedBuffer<user::GetDescriptorsResponse> _buffer;
};

TEST_F(WireDescriptorTest, APairHoldsItsDescriptorAndDependenciesInWireOrder) {
    const auto* response = Open("descriptors_hair_with_dependency");
    const GameItemDescriptor pair(response->descriptors()->Get(0));

    const auto front = std::dynamic_pointer_cast<const ClothingDescriptor>(pair.Descriptor());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Id(), "hairfront-1");
    EXPECT_FALSE(front->IsBuiltIn());
    ASSERT_NE(front->LinkedId(), nullptr);
    EXPECT_EQ(*front->LinkedId(), "hairback-1");
    ASSERT_EQ(pair.Dependencies().size(), 1u);
    EXPECT_EQ(pair.Dependencies()[0]->Id(), "hairback-1");
    const auto all = pair.AllDescriptors();
    ASSERT_EQ(all.size(), 2u);
    // Compares pointers: the list hands out the same object as Descriptor(), in front of the
    // dependencies, and not a second copy.
    EXPECT_EQ(all[0], pair.Descriptor());
    EXPECT_EQ(*DescriptorUtils::DescriptorId(response->descriptors()->Get(0)), "hairfront-1");
}

TEST_F(WireDescriptorTest, AMemberWithoutAnIdNamesNoIdAndAPairWithoutAUnionNoDescriptor) {
    const auto* response = Open("descriptors_unknown_kind");
    // A furniture member without an id, then a pair with no union at all
    // but a dependency, then a clothing pair.
    const GameItemDescriptor furniture(response->descriptors()->Get(0));
    // A missing id does not drop the descriptor. Its Id() then reads as an empty string, while
    // DescriptorId() on the wire pair returns nothing at all.
    ASSERT_NE(furniture.Descriptor(), nullptr);
    EXPECT_EQ(furniture.Descriptor()->Type(), ItemDescriptorType::Furniture);
    EXPECT_EQ(furniture.Descriptor()->Id(), "");
    EXPECT_FALSE(DescriptorUtils::DescriptorId(response->descriptors()->Get(0)));

    const GameItemDescriptor bare(response->descriptors()->Get(1));
    // Without a union there is no object to ask for an id, yet the dependencies are still read, so
    // code that walks a pair has to allow a null Descriptor() next to a filled list.
    EXPECT_EQ(bare.Descriptor(), nullptr);
    EXPECT_FALSE(DescriptorUtils::DescriptorId(response->descriptors()->Get(1)));
    ASSERT_EQ(bare.Dependencies().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<const EmoteDescriptor>(bare.Dependencies()[0]), nullptr);

    EXPECT_EQ(*DescriptorUtils::DescriptorId(response->descriptors()->Get(2)), "z");
}

// A clothing table written here with the fields a case needs.
class ClothingTable {
public:
    ClothingTable(const std::string& id, fbs::clothing::ClothingType type, const std::string& characterId,
                  bool withShopAttributes) {
        // Strings and the nested attributes table are written before the clothing table is begun,
        // since FlatBuffers does not allow objects to be nested while they are built.
        const auto idOffset = _builder.CreateString(id);
        const auto character = _builder.CreateString(characterId);
        flatbuffers::Offset<fbs::item::ShopAttributes> shop;
        if (withShopAttributes)
            shop = fbs::item::CreateShopAttributes(_builder, 0, 0, fbs::item::ItemRarity::Legendary, 0, 0,
                                                   false, true);
        fbs::clothing::ClothingDescriptorBuilder table(_builder);
        table.add_id(idOffset);
        table.add_type(type);
        // Written even when empty, so the descriptor meets an empty string here and not a missing
        // field.
        table.add_character_id(character);
        if (withShopAttributes)
            table.add_shop_attributes(shop);
        _builder.Finish(table.Finish());
    }
    const fbs::clothing::ClothingDescriptor* Root() const {
        return flatbuffers::GetRoot<fbs::clothing::ClothingDescriptor>(_builder.GetBufferPointer());
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

TEST(ClothingDescriptorTest, SkeletonOwnershipAndShopAttributesFollowTheTable) {
    using fbs::clothing::ClothingType;
    struct Case {
        std::string id;
        ClothingType type;
        std::string characterId;
        bool humanoid;
        bool requiresOwnership;
    };
    // The type alone does not settle ownership: humanoid-size-default and sparkle are both of type
    // Effect and both humanoid, yet the first needs no ownership and the second does.
    const std::vector<Case> cases = {
        {"body-a", ClothingType::Body, "", true, false},
        {"humanoid-size-default", ClothingType::Effect, "Humanoid", true, false},
        {"sparkle", ClothingType::Effect, "", true, true},
        {"collar", ClothingType::Necklace, "pet-cat", false, true},
    };
    for (const auto& c : cases) {
        const ClothingTable table(c.id, c.type, c.characterId, false);
        const ClothingDescriptor descriptor(c.id, table.Root(), false);
        EXPECT_EQ(descriptor.IsHumanoid(), c.humanoid) << c.id;
        // An empty character id reads back as Humanoid, so the first and third rows expect that
        // name and the last expects pet-cat.
        EXPECT_EQ(descriptor.CharacterId(), c.characterId.empty() ? "Humanoid" : c.characterId) << c.id;
        EXPECT_EQ(descriptor.RequiresOwnership(), c.requiresOwnership) << c.id;
        EXPECT_EQ(ClothingDescriptor::IsPetClothingItem(&descriptor), !c.humanoid) << c.id;
        // Without attributes: the unknown ones, rarity None, not tradable.
        ASSERT_NE(descriptor.GetShopAttributes(), nullptr);
        EXPECT_EQ(descriptor.Rarity(), ItemRarity::None);
        EXPECT_FALSE(descriptor.IsTradable());
        EXPECT_EQ(descriptor.AssetId(), c.id);
    }
    const ClothingTable rare("crown", ClothingType::Hat, "", true);
    const ClothingDescriptor crown("crown", rare.Root(), true);
    EXPECT_EQ(crown.Rarity(), ItemRarity::Legendary);
    EXPECT_TRUE(crown.IsTradable());
    EXPECT_TRUE(crown.IsBuiltIn());
    // A null descriptor gives false, so callers may ask without checking first.
    EXPECT_FALSE(ClothingDescriptor::IsPetClothingItem(nullptr));
}

class EmoteTable {
public:
    explicit EmoteTable(std::optional<fbs::item::ItemRarity> rarity) {
        const auto id = _builder.CreateString("dance");
        const auto name = _builder.CreateString("Dance");
        flatbuffers::Offset<fbs::item::ShopAttributes> shop;
        if (rarity)
            shop = fbs::item::CreateShopAttributes(_builder, 0, 0, *rarity);
        fbs::emote::EmoteDescriptorBuilder table(_builder);
        table.add_id(id);
        table.add_name(name);
        if (rarity)
            table.add_shop_attributes(shop);
        _builder.Finish(table.Finish());
    }
    const fbs::emote::EmoteDescriptor* Root() const {
        return flatbuffers::GetRoot<fbs::emote::EmoteDescriptor>(_builder.GetBufferPointer());
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

TEST(EmoteDescriptorTest, OnlyAHighRarityThatIsNeitherBuiltInNorForTheCreatorIsRestricted) {
    using fbs::item::ItemRarity;
    struct Case {
        std::optional<ItemRarity> rarity;
        bool builtIn;
        bool restricted;
    };
    // Rare stays open while Epic and Mythical are restricted. The Legendary row is built in and
    // comes out unrestricted, and so does the last row, which has no attributes to take a rarity
    // from.
    const std::vector<Case> cases = {
        {ItemRarity::Rare, false, false},    {ItemRarity::Epic, false, true},
        {ItemRarity::Mythical, false, true}, {ItemRarity::Legendary, true, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const EmoteTable table(c.rarity);
        const EmoteDescriptor emote("dance", table.Root(), c.builtIn);
        EXPECT_EQ(emote.IsRestricted(), c.restricted)
            << static_cast<int>(c.rarity.value_or(ItemRarity::None));
        // The creator's mark is set on a const emote after its restriction was read as true, so
        // the answer can change during the emote's life and a caller must not keep it.
        if (c.restricted) {
            emote.SetUsedForCreator();
            EXPECT_FALSE(emote.IsRestricted());
        }
    }
    const EmoteTable plain(std::nullopt);
    const EmoteDescriptor bare("dance", plain.Root(), false);
    // Unlike clothing, which substitutes unknown attributes, an emote without them returns null
    // here, so callers have to check. IsTradable() copes with that and gives false.
    EXPECT_EQ(bare.GetShopAttributes(), nullptr);
    EXPECT_FALSE(bare.IsTradable());
    EXPECT_EQ(bare.AssetVersion(), 0);
}

TEST(EmoteDescriptorTest, UpdateMakesItBuiltInExactlyForAPath) {
    // Made from an id alone: the id serves as the name and the thumbnail is empty. It starts built
    // in so that the first update has something to take away.
    const EmoteDescriptor emote("wave", true);
    EXPECT_EQ(emote.Name(), "wave");
    EXPECT_TRUE(emote.ThumbnailUrl().empty());
    // An empty path counts as no path, the same as nullopt below. The latest call decides, so the
    // flag goes from true to false, to true and to false again.
    emote.Update(std::string());
    EXPECT_FALSE(emote.IsBuiltIn());
    emote.Update("emotes/wave");
    EXPECT_TRUE(emote.IsBuiltIn());
    emote.Update(std::nullopt);
    EXPECT_FALSE(emote.IsBuiltIn());
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

TEST(ItemDescriptorExtensionsTest, RarityNoneOrTheCreatorsMarkMakesADescriptorFree) {
    const ClothingTable plainTable("tee", fbs::clothing::ClothingType::Shirt, "", false);
    const ClothingDescriptor plain("tee", plainTable.Root(), false);
    const ClothingTable rareTable("crown", fbs::clothing::ClothingType::Hat, "", true);
    const ClothingDescriptor crown("crown", rareTable.Root(), false);
    // Clothing without attributes has rarity None and is therefore free. The crown is Legendary
    // and is not, until the creator's mark overrides its rarity.
    EXPECT_TRUE(ItemDescriptorExtensions::IsFree(plain));
    EXPECT_FALSE(ItemDescriptorExtensions::IsFree(crown));
    crown.SetForCreator(true);
    EXPECT_TRUE(ItemDescriptorExtensions::IsFree(crown));
}

TEST(ItemDescriptorExtensionsTest, TheGameItemKindFollowsTheDescriptorKindOrTheCurrency) {
    const ClothingTable table("tee", fbs::clothing::ClothingType::Shirt, "", false);
    // Clothing and emotes are told apart by their descriptor kind. Currency needs a second step:
    // both rows below are currency descriptors, and the currency type picks Gold or LuckyTokens.
    EXPECT_EQ(ItemDescriptorExtensions::ToGameItemType(ClothingDescriptor("tee", table.Root(), false)),
              GameItemType::Clothing);
    EXPECT_EQ(ItemDescriptorExtensions::ToGameItemType(EmoteDescriptor("wave", false)), GameItemType::Emote);
    EXPECT_EQ(ItemDescriptorExtensions::ToGameItemType(CurrencyDescriptor(fbs::item::CurrencyType::Gold)),
              GameItemType::Gold);
    EXPECT_EQ(
        ItemDescriptorExtensions::ToGameItemType(CurrencyDescriptor(fbs::item::CurrencyType::LuckyTokens)),
        GameItemType::LuckyTokens);
}

}  // namespace
}  // namespace ql
