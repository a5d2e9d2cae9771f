/*
 * Checks the behaviour items share, through a minimal item class, and the metadata an item can
 * carry. An item knows its descriptor by id and finds it in the provider's cache, so the fixture
 * fills that cache first and some tests then change it under a living item. Tradability, spare
 * copies, the account-bound mark and the game item kind are worked out from the item's own values
 * together with that descriptor. The metadata tests need no provider: they compare hashes with
 * ones built by hand and pass metadata through a FlatBuffers buffer and back.
 */
#include <gtest/gtest.h>

#include "TestDescriptorProvider.h"
#include "app/networking/MissingDescriptorException.h"
#include "core/HashBuilder.h"
#include "model/items/Item.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ShopAttributes.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using test::TestDescriptor;

// The smallest concrete item the base class allows. Binding and type are fixed when it is made,
// while the metadata and the non-tradable count are public so that a test can set them afterwards.
class CountedItem : public TypedItem<TestDescriptor> {
public:
    // The base constructor throws when the provider has no descriptor for the id, so add the
    // descriptor before making the item.
    CountedItem(std::string id, bool accountBound, ItemType type = ItemType::Clothing)
        : TypedItem(std::move(id)), _accountBound(accountBound), _type(type) {}
    explicit CountedItem(const std::shared_ptr<const TestDescriptor>& descriptor) : TypedItem(descriptor) {}

    ItemType Type() const override { return _type; }
    bool IsAccountBound() const override { return _accountBound; }
    // Points into this item's own optional, so the pointer lasts no longer than the item or the
    // value held there. Null means no metadata.
    const ItemMetaData* Metadata() const override { return metadata ? &*metadata : nullptr; }
    int32_t NonTradableCount() const override { return nonTradable; }

    std::optional<ItemMetaData> metadata;
    int32_t nonTradable = 0;

private:
    // These defaults serve the constructor that takes a descriptor, which sets neither member.
    bool _accountBound = false;
    ItemType _type = ItemType::Clothing;
};

// GoogleTest builds a new fixture for every test, so changes to the cache in one test do not reach
// the next.
class ItemBase : public ::testing::Test {
protected:
    ItemBase() {
        // The last argument says whether the descriptor allows trading. The two descriptors differ
        // in rarity as well.
        provider->Add(std::make_shared<TestDescriptor>("tradable", "", ItemRarity::Rare, true));
        provider->Add(std::make_shared<TestDescriptor>("bound", "", ItemRarity::None, false));
    }
    test::RegisteredProvider provider;
};

TEST_F(ItemBase, AnItemNeverExistsWithoutItsDescriptor) {
    try {
        // The missing descriptor is reported by the constructor itself, so there is no half-made
        // item to handle.
        CountedItem item("nowhere", false);
        FAIL() << "made an item without a descriptor";
    } catch (const MissingDescriptorException& e) {
        EXPECT_EQ(e.DescriptorId, "nowhere");
        EXPECT_STREQ(e.what(), "Missing descriptor for item nowhere");
    }
}

TEST_F(ItemBase, AnItemMadeFromADescriptorPutsItIntoTheCache) {
    auto descriptor = std::make_shared<TestDescriptor>("fresh");
    CountedItem item(descriptor);
    EXPECT_EQ(item.DescriptorId(), "fresh");
    EXPECT_TRUE(item.IsInRemoteInventory());
    ASSERT_EQ(provider->cache.count("fresh"), 1u);
    // The cache must hand back the same object the item was made from, as shared pointers compare
    // by address.
    EXPECT_EQ(item.Descriptor(), descriptor);
    EXPECT_EQ(item.Name(), "name of fresh");
    // Gone from the cache, the descriptor is missing again.
    provider->cache.erase("fresh");
    // The local pointer still keeps the descriptor alive, so the throw comes from the cache lookup
    // alone. The name is looked up when asked for, and an item made successfully can start to
    // throw later.
    EXPECT_THROW(item.Name(), MissingDescriptorException);
}

TEST_F(ItemBase, TheTypedDescriptorRefusesAnotherClass) {
    CountedItem item("tradable", false);
    // A different object of the same class is accepted under the id, so it is the class that
    // counts and not the identity of the descriptor.
    provider->cache["tradable"] = std::make_shared<test::TestDescriptor>("tradable");
    EXPECT_NE(item.TypedDescriptor(), nullptr);

    class Foreign : public IItemDescriptor {
    public:
        ItemDescriptorType Type() const override { return ItemDescriptorType::Emote; }
        const std::string& Id() const override { return id; }
        const std::string& Name() const override { return id; }
        ItemRarity Rarity() const override { return ItemRarity::None; }
        bool IsTradable() const override { return false; }
        const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const override { return attributes; }
        std::string id = "tradable";
        std::shared_ptr<const ShopAttributes> attributes;
    };
    // The item was made while a fitting descriptor was cached, so the class has to be checked at
    // the call. The lookup itself succeeds here, which is why the error is not the one for a
    // missing descriptor.
    provider->cache["tradable"] = std::make_shared<Foreign>();
    EXPECT_THROW(item.TypedDescriptor(), base::InvalidOperationException);
}

TEST_F(ItemBase, CountsInUseAndDuplicates) {
    CountedItem item("tradable", false);
    item.SetCount(3);
    item.SetInUseCount(3);
    EXPECT_FALSE(item.IsAvailable());
    // With all 3 copies in use there is nothing to spare, and the result is 0 rather than a
    // negative count. With none in use, the last check expects 3 - 1 = 2.
    EXPECT_EQ(item.AvailableDuplicateCount(), 0);
    item.SetInUseCount(0);
    EXPECT_TRUE(item.IsAvailable());
    // One copy always stays.
    EXPECT_EQ(item.AvailableDuplicateCount(), 2);
}

TEST_F(ItemBase, TradabilityFollowsBindingAndDescriptor) {
    struct Case {
        const char* id;
        bool accountBound;
        int count;
        int nonTradable;
        bool tradable;
        int tradableCount;
    };
    // In the first case 5 copies less 2 non-tradable ones leave 3. In the second the binding alone
    // brings the count to 0 although the descriptor allows trading, and in the third the
    // descriptor alone does so although the item is not bound.
    for (const Case& c : {Case{"tradable", false, 5, 2, true, 3}, Case{"tradable", true, 5, 0, false, 0},
                          Case{"bound", false, 4, 0, false, 0}}) {
        SCOPED_TRACE(std::string(c.id) + (c.accountBound ? " account-bound" : ""));
        CountedItem item(c.id, c.accountBound, ItemType::Furniture);
        item.SetCount(c.count);
        item.nonTradable = c.nonTradable;
        EXPECT_EQ(item.IsTradable(), c.tradable);
        EXPECT_EQ(item.TradableCount(), c.tradableCount);
    }
}

TEST_F(ItemBase, TheAccountBoundMarkIsLeftOffCurrenciesCollectiblesAndTokens) {
    CountedItem plain("bound", true);
    EXPECT_TRUE(plain.HasAccountBoundIndicator());
    CountedItem token("bound", true);
    // The NFT part alone is enough to drop the mark; the item is otherwise the same as the plain
    // one above.
    token.metadata = ItemMetaData(NFTMetadata{"contract", "token"}, std::nullopt, std::nullopt);
    EXPECT_FALSE(token.HasAccountBoundIndicator());
    EXPECT_FALSE(CountedItem("bound", true, ItemType::Currency).HasAccountBoundIndicator());
    EXPECT_FALSE(CountedItem("bound", true, ItemType::Collectible).HasAccountBoundIndicator());
    EXPECT_FALSE(CountedItem("tradable", false).HasAccountBoundIndicator());
}

TEST_F(ItemBase, DefaultItemsEffectsAndGameItemKinds) {
    // Neither item is account-bound and both have the same type, so the different answers come
    // from their descriptors.
    EXPECT_TRUE(CountedItem("bound", false).IsDefaultItem());
    EXPECT_FALSE(CountedItem("tradable", false).IsDefaultItem());
    auto withSkeleton = std::make_shared<TestDescriptor>("effect");
    withSkeleton->_skeleton = "";
    provider->Add(withSkeleton);
    // An empty skeleton id is still a skeleton.
    EXPECT_TRUE(CountedItem("effect", false).HasEffects());
    EXPECT_FALSE(CountedItem("bound", false).HasEffects());

    // NFT and GiftPack items map to Unknown, even though the wire enum has a GiftPack kind of its
    // own.
    const std::vector<std::pair<ItemType, fbs::item::GameItemType>> kinds{
        {ItemType::Clothing, fbs::item::GameItemType::Clothing},
        {ItemType::Pet, fbs::item::GameItemType::Pet},
        {ItemType::Container, fbs::item::GameItemType::Container},
        {ItemType::NFT, fbs::item::GameItemType::Unknown},
        {ItemType::GiftPack, fbs::item::GameItemType::Unknown},
    };
    for (const auto& [type, gameItemType] : kinds)
        EXPECT_EQ(CountedItem("bound", false, type).ToGameItemType(), gameItemType) << static_cast<int>(type);
}

TEST_F(ItemBase, DescriptorMetadataOfAnItem) {
    auto hat = std::make_shared<TestDescriptor>("hat");
    hat->_attributes = std::make_shared<const ShopAttributes>(nullptr, nullptr, true, false,
                                                              std::vector<ColorTag>{}, ItemRarity::Epic);
    provider->Add(hat);
    // The item is a temporary that is gone after this statement, so the metadata must keep for
    // itself what the checks below read.
    const DescriptorMetadata withAttributes(CountedItem("hat", false));
    EXPECT_EQ(withAttributes.Id(), "hat");
    EXPECT_EQ(withAttributes.Name(), "name of hat");
    EXPECT_EQ(withAttributes.GetShopAttributes(), hat->_attributes);
    // A descriptor without attributes stands as the unknown ones.
    const DescriptorMetadata without(CountedItem("bound", false));
    // The attributes are not null even when the descriptor has none, so the rarity can be read
    // without a check.
    ASSERT_NE(without.GetShopAttributes(), nullptr);
    EXPECT_EQ(without.GetShopAttributes()->Rarity(), ItemRarity::None);
}

// Starts from a fresh hash, so the result can be compared directly with one built by hand from the
// same values.
uint64_t HashOf(const ItemMetaData& metadata) {
    HashBuilder hash = HashBuilder::Create();
    metadata.AppendHash(hash);
    return hash.ToHash();
}

TEST(ItemMetaDataTests, HashesThePresentPartsInOrder) {
    // Absent parts add nothing, so with no part at all the hash stays at its starting value. The
    // template part has no values of its own here and is marked by a single true.
    EXPECT_EQ(HashOf(ItemMetaData(std::nullopt, std::nullopt, std::nullopt)), HashBuilder::OffsetBasis);
    EXPECT_EQ(HashOf(ItemMetaData(std::nullopt, NFITemplateMetadata{}, std::nullopt)),
              HashBuilder::Create().AddBool(true).ToHash());
    // The order is NFT, template, item: "c", "t", true, "s", 7. Changing the order or leaving out
    // the marker changes the hash.
    const ItemMetaData all(NFTMetadata{"c", "t"}, NFITemplateMetadata{}, NFIItemMetadata{"s", 7});
    EXPECT_EQ(
        HashOf(all),
        HashBuilder::Create().AddString("c").AddString("t").AddBool(true).AddString("s").AddInt(7).ToHash());
    // The same values in other parts hash apart.
    EXPECT_NE(HashOf(ItemMetaData(std::nullopt, std::nullopt, NFIItemMetadata{"s", 7})),
              HashOf(ItemMetaData(NFTMetadata{"s", std::nullopt}, std::nullopt, std::nullopt)));
}

// The returned table lies inside the builder's buffer. That is why the caller supplies the
// builder, and must keep it alive and unchanged while reading the table.
const fbs::item::ItemMetadata& RoundTrip(flatbuffers::FlatBufferBuilder& builder,
                                         const ItemMetaData& metadata) {
    builder.Finish(metadata.Serialize(builder));
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    // EXPECT is used because ASSERT can return only from a function without a result.
    EXPECT_TRUE(verifier.VerifyBuffer<fbs::item::ItemMetadata>(nullptr));
    return *flatbuffers::GetRoot<fbs::item::ItemMetadata>(builder.GetBufferPointer());
}

TEST(ItemMetaDataTests, WritesAndReadsBackEveryPart) {
    const ItemMetaData all(NFTMetadata{"contract", "token"}, NFITemplateMetadata{},
                           NFIItemMetadata{"stack", 41});
    flatbuffers::FlatBufferBuilder builder;
    const fbs::item::ItemMetadata& table = RoundTrip(builder, all);
    EXPECT_EQ(table.remote_render_metadata(), nullptr);
    EXPECT_EQ(table.descriptor_info_override(), nullptr);
    const ItemMetaData read(table);
    EXPECT_EQ(read, all);
    ASSERT_NE(read.StackId(), nullptr);
    EXPECT_EQ(*read.StackId(), "stack");

    // A second builder leaves the first buffer, which the table above still points into,
    // untouched.
    flatbuffers::FlatBufferBuilder empty;
    const ItemMetaData none(RoundTrip(empty, ItemMetaData(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_FALSE(none.NFTData());
    EXPECT_FALSE(none.NfiTemplateMetadata());
    EXPECT_FALSE(none.NFIItemData());
    EXPECT_EQ(none.StackId(), nullptr);
}

TEST(ItemMetaDataTests, WritersRefuseATableWithoutTheFieldTheServerRequires) {
    flatbuffers::FlatBufferBuilder builder;
    EXPECT_THROW(NFIItemMetadata({std::nullopt, 3}).Serialize(builder), FlatBufferCheckException);
    // Clear discards whatever the refused write left in the builder, so the next write starts from
    // an empty one.
    builder.Clear();
    EXPECT_THROW(NFTMetadata({"contract", std::nullopt}).Serialize(builder), FlatBufferCheckException);
    builder.Clear();
    // Empty texts are present texts.
    EXPECT_NO_THROW(NFIItemMetadata({"", 3}).Serialize(builder));
}

TEST(ItemMetaDataTests, ServerTablesWithoutThoseFieldsStillVerifyAndRead) {
    flatbuffers::FlatBufferBuilder builder;
    // An offset of 0 leaves the string out of the table. The server's table is built directly with
    // the generated functions, because our own writer would refuse it.
    const auto nfi = fbs::item::CreateNFIItemMetadata(builder, 0, 9);
    const auto nft = fbs::item::CreateNFTMetadata(builder, 0, 0);
    builder.Finish(fbs::item::CreateItemMetadata(builder, nfi, 0, nft));
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    ASSERT_TRUE(verifier.VerifyBuffer<fbs::item::ItemMetadata>(nullptr));
    const ItemMetaData read(*flatbuffers::GetRoot<fbs::item::ItemMetadata>(builder.GetBufferPointer()));
    ASSERT_TRUE(read.NFIItemData());
    EXPECT_EQ(read.NFIItemData()->Number, 9);
    // The item part is present but has no stack id, and a null pointer tells that apart from a
    // stack id that was sent.
    EXPECT_EQ(read.StackId(), nullptr);
    // A table without any of its fields still counts as a present part, so only the token id
    // inside it is missing.
    ASSERT_TRUE(read.NFTData());
    EXPECT_FALSE(read.NFTData()->TokenId);
}

}  // namespace
}  // namespace ql
