// Collectibles, containers, gift packs and profile backgrounds as
// descriptors and items.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <climits>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ProtocolException.h"
#include "base/Exceptions.h"
#include "model/items/Collectible.h"
#include "model/items/Containers.h"
#include "model/items/DescriptorUtils.h"
#include "model/items/GameItem.h"
#include "model/items/GiftPack.h"
#include "model/items/ItemKey.h"
#include "model/items/ItemMetaData.h"
#include "model/items/ProfileBackground.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"
#include "protocol/User_generated.h"
#include "tests/model/items/FurnitureFixtures.h"
#include "tests/model/items/TestDescriptorProvider.h"

namespace ql {
namespace {

using fbs::item::GameItemType;
using test::ReadFurnitureFixture;

// Checks that the bytes form a valid Root table and returns a reference into them. Nothing is
// copied, so the vector has to outlive the reference and keep its storage, or the table dangles.
template <class Root>
const Root& Open(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    EXPECT_TRUE(verifier.VerifyBuffer<Root>(nullptr));
    return *flatbuffers::GetRoot<Root>(bytes.data());
}

// A game item record; a stack id gives it numbered-item metadata.
class GameItemBuffer {
public:
    // Writes the whole record at once. The nested metadata is built first because FlatBuffers
    // cannot start one table while another is open. With no stack id the offset stays null and the
    // finished record carries no metadata field.
    GameItemBuffer(GameItemType type, const std::string& id, int32_t amount, bool accountBound,
                   std::optional<std::string> stackId = std::nullopt) {
        flatbuffers::Offset<fbs::item::ItemMetadata> metadata;
        if (stackId) {
            const auto nfi = fbs::item::CreateNFIItemMetadataDirect(_builder, stackId->c_str(), 7);
            metadata = fbs::item::CreateItemMetadata(_builder, nfi);
        }
        _builder.Finish(fbs::item::CreateGameItemDirect(_builder, id.c_str(), type, amount, nullptr, nullptr, 0,
                                                        false, nullptr, false, accountBound, metadata));
    }
    // Reads from the builder's own buffer, which goes away with this object. Tests call it on a
    // temporary, so the buffer lasts to the end of that one statement.
    GameItem Read() const {
        return GameItem(*flatbuffers::GetRoot<fbs::item::GameItem>(_builder.GetBufferPointer()), false);
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

// Fills the provider's cache from the furniture_descriptors fixture before each test, so ids such
// as "egg", "box" and "bg_sunset" can be looked up. The raw bytes are kept as well, because the
// collectible tests read wire tables straight out of them.
class KindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _bytes = ReadFurnitureFixture("furniture_descriptors");
        const auto& response = Open<fbs::networking::socket::user::GetDescriptorsResponse>(_bytes);
        // An entry that Deserialize answers with null is passed over, so this loop adds no null
        // descriptors to the cache.
        for (const auto* entry : *response.descriptors())
            if (auto descriptor = DescriptorUtils::Deserialize(entry))
                _provider->Add(descriptor);
    }

    // The cast gives null when the cached descriptor is of another class, so a test asserts the
    // result before relying on its kind.
    template <class T>
    std::shared_ptr<const T> Cached(const std::string& id) {
        return std::dynamic_pointer_cast<const T>(_provider->cache[id]);
    }

    // The wire table of an entry of the fixture's collectibles.
    const fbs::events::Collectible& WireCollectible(const std::string& id) const {
        // SetUp has already run the verifier over these bytes, so the root is read without a
        // second check. The reference returned points into _bytes and lasts as long as the fixture
        // does. An id that is not found throws, since a reference has no way to say "none".
        const auto& response = *flatbuffers::GetRoot<fbs::networking::socket::user::GetDescriptorsResponse>(_bytes.data());
        for (const auto* entry : *response.descriptors())
            if (const auto* collectible = entry->descriptor_as_event_Collectible())
                if (collectible->id()->str() == id)
                    return *collectible;
        throw std::runtime_error("no collectible " + id);
    }

    test::RegisteredProvider _provider;
    std::vector<uint8_t> _bytes;
};

// Collectibles

TEST_F(KindsTest, ACollectibleTableGivesAnAccountBoundItemWithItsPartyTimeBonus) {
    // SetUp fills the cache from the same fixture. Emptying it first means the descriptor looked
    // up further down can only have come from constructing the item.
    _provider->cache.clear();
    const CollectibleItem pumpkin(WireCollectible("pumpkin"));
    EXPECT_EQ(pumpkin.Type(), ItemType::Collectible);
    EXPECT_EQ(pumpkin.Id(), "pumpkin");
    EXPECT_TRUE(pumpkin.IsAccountBound());
    EXPECT_EQ(pumpkin.OwnedAmount(), 12);
    // The item answers with a pointer that may be null, as star shows below, while the descriptor
    // answers with a plain string.
    ASSERT_NE(pumpkin.ImageUrl(), nullptr);
    EXPECT_EQ(*pumpkin.ImageUrl(), "https://cdn.example/pumpkin.png");
    EXPECT_EQ(pumpkin.LargeImageUrl(), "https://cdn.example/pumpkin_l.png");
    EXPECT_EQ(pumpkin.Subtitle(), "Harvest event");
    EXPECT_EQ(pumpkin.SuperBoostDuration(), 600);
    EXPECT_FLOAT_EQ(pumpkin.SuperBoostBonus(), 0.25f);
    EXPECT_EQ(pumpkin.Metadata(), nullptr);
    // The item puts its descriptor into the cache.
    const auto descriptor = Cached<CollectibleDescriptor>("pumpkin");
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->Type(), ItemDescriptorType::Collectible);
    EXPECT_EQ(descriptor->Name(), "Pumpkin");
    // Collectibles have no rarity, whatever their attributes say.
    EXPECT_EQ(descriptor->Rarity(), ItemRarity::None);
    EXPECT_TRUE(descriptor->IsTradable());
    EXPECT_EQ(descriptor->ImageUrl(), "https://cdn.example/pumpkin.png");

    const CollectibleItem star(WireCollectible("star"));
    // 2.55 has no exact binary form, so the bonus is compared within the few rounding steps that
    // EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(star.SuperBoostBonus(), 2.55f);
    EXPECT_EQ(star.ImageUrl(), nullptr);
    EXPECT_FALSE(star.TypedDescriptor()->IsTradable());
    EXPECT_EQ(star.TypedDescriptor()->GetShopAttributes(), nullptr);
}

// The same id as in the test before, but reached through a game item. Amount and binding now come
// from the record (9, not bound) and not from the event's table (12, bound), while image, subtitle
// and boost stay null, empty or zero.
TEST_F(KindsTest, ACollectibleGameItemTakesItsAmountAndNothingOfTheEvent) {
    const auto item = std::dynamic_pointer_cast<CollectibleItem>(
        GameItemBuffer(GameItemType::Collectible, "pumpkin", 9, false).Read().ToItem(true));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->OwnedAmount(), 9);
    EXPECT_FALSE(item->IsAccountBound());
    EXPECT_EQ(item->ImageUrl(), nullptr);
    EXPECT_EQ(item->Subtitle(), "");
    EXPECT_EQ(item->SuperBoostDuration(), 0);
    EXPECT_FLOAT_EQ(item->SuperBoostBonus(), 0);

    // Two ways to fail with one message: "egg" is cached but is a Container, and "nowhere" is not
    // a collectible the fixture knows. The text is compared as well as the type, which is why this
    // is a try block and not EXPECT_THROW.
    for (const std::string id : {"egg", "nowhere"}) {
        try {
            GameItemBuffer(GameItemType::Collectible, id, 1, false).Read().ToItem(true);
            ADD_FAILURE() << id << ": no error";
        } catch (const base::InvalidOperationException& e) {
            EXPECT_EQ(std::string(e.what()), "GameItem: " + id + " of type: Collectible is not a collectible");
        }
    }
}

TEST_F(KindsTest, AmountsAddAndConsumeWithoutWrapping) {
    CollectibleItem pumpkin(WireCollectible("pumpkin"));
    struct Step {
        int32_t add;
        int32_t expected;
    };
    // The steps run on one item, so each result is the start of the next and their order matters.
    // From 12: +3 gives 15, -5 gives 10, and adding INT32_MAX to 10 stops at INT32_MAX. Taking
    // INT32_MAX away again gives 0, adding INT32_MIN reaches the lower limit, and a further -1
    // stays there. Negative totals are kept, not raised to zero.
    const Step steps[] = {{3, 15}, {-5, 10}, {0, 10}, {INT32_MAX, INT32_MAX}, {-INT32_MAX, 0}, {INT32_MIN, INT32_MIN},
                          {-1, INT32_MIN}};
    for (const Step& step : steps) {
        pumpkin.AddAmount(step.add);
        EXPECT_EQ(pumpkin.OwnedAmount(), step.expected) << step.add;
    }
}

// Containers

TEST_F(KindsTest, AContainerReadsItsKindAndMetadataOrAnswersTheUnknownOnes) {
    const auto egg = Cached<Container>("egg");
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(egg->Type(), ItemDescriptorType::Container);
    EXPECT_EQ(egg->GetContainerType(), ContainerType::Hatchable);
    EXPECT_TRUE(egg->IsHatchable());
    EXPECT_FALSE(egg->IsGift());
    EXPECT_FALSE(egg->IsLootbox());
    EXPECT_TRUE(egg->AutoUse());
    EXPECT_EQ(egg->ImageUrl(), "https://cdn.example/egg.png");
    EXPECT_EQ(egg->ThumbnailImageUrl(), "https://cdn.example/egg_t.png");
    EXPECT_EQ(egg->Name(), "Dragon egg");
    EXPECT_EQ(egg->Rarity(), ItemRarity::Epic);
    EXPECT_TRUE(egg->IsTradable());

    // Sent without descriptor metadata: no name and the unknown attributes.
    const auto box = Cached<Container>("box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsLootbox());
    EXPECT_EQ(box->Metadata(), nullptr);
    EXPECT_EQ(box->Name(), "");
    // The unknown attributes are a real object, unlike the null a collectible without attributes
    // gives, so rarity and tradability can be read from a container sent without metadata.
    ASSERT_NE(box->GetShopAttributes(), nullptr);
    EXPECT_EQ(box->Rarity(), ItemRarity::None);
    EXPECT_FALSE(box->IsTradable());
}

// One wire container item: the account-bound stock wins when it has any.
TEST(ContainerItemTest, TheAccountBoundStockDecidesCountStarAndBinding) {
    struct Case {
        uint32_t owned, accountBound;
        bool starred, accountBoundStarred;
        bool expectBound;
        int32_t expectCount;
        bool expectStarred;
    };
    // The columns are owned, bound, the two stars, then the expected answers. With 0 bound copies
    // the ordinary stock answers: 3 and its star. With 3 owned and 2 bound the count is 2, not 5,
    // and the star is the bound stock's. The last row shows that size does not matter: 1 bound
    // copy wins over 9 ordinary ones.
    const Case cases[] = {
        {3, 0, true, false, false, 3, true},
        {3, 2, true, false, true, 2, false},
        {0, 2, false, true, true, 2, true},
        {9, 1, false, false, true, 1, false},
    };
    test::RegisteredProvider provider;
    for (const Case& c : cases) {
        // Adds the two stock sizes, such as "3/2", to any failure in this round, since the checks
        // themselves do not say which case they belong to.
        SCOPED_TRACE(testing::Message() << c.owned << "/" << c.accountBound);
        flatbuffers::FlatBufferBuilder builder;
        const auto container = fbs::container::CreateContainerDirect(builder, "gift-1", fbs::container::ContainerType::Gift);
        builder.Finish(fbs::container::CreateContainerItem(builder, container, 0, c.owned, c.accountBound, c.starred,
                                                           c.accountBoundStarred));
        const ContainerItem item(*flatbuffers::GetRoot<fbs::container::ContainerItem>(builder.GetBufferPointer()));
        EXPECT_EQ(item.Type(), ItemType::Container);
        EXPECT_EQ(item.IsAccountBound(), c.expectBound);
        EXPECT_EQ(item.Count(), c.expectCount);
        EXPECT_EQ(item.IsStarred(), c.expectStarred);
        EXPECT_EQ(item.Metadata(), nullptr);
        EXPECT_TRUE(item.TypedDescriptor()->IsGift());
    }
}

TEST(ContainerItemTest, AContainerItemWithoutItsContainerIsRefused) {
    test::RegisteredProvider provider;
    flatbuffers::FlatBufferBuilder builder;
    // A zero offset leaves the container field out of the table. The count of 3 is still written,
    // so the refusal is not about an empty stack. No verifier runs here; the constructor itself
    // has to notice the absent field.
    builder.Finish(fbs::container::CreateContainerItem(builder, 0, 0, 3));
    EXPECT_THROW(ContainerItem(*flatbuffers::GetRoot<fbs::container::ContainerItem>(builder.GetBufferPointer())),
                 ProtocolException);
}

// WithAmount hands out a new item and must not touch the one it is called on: the stack still
// holds 5 after a single one is taken from it. Binding carries over to the new item.
TEST_F(KindsTest, WithAmountLeavesTheStackAndSharesItsContainer) {
    const ContainerItem stack(Cached<Container>("egg"), nullptr, 5, true);
    const auto one = stack.WithAmount(1);
    EXPECT_EQ(stack.Count(), 5);
    EXPECT_EQ(one->Count(), 1);
    // Comparing shared pointers compares addresses, so this asks for the same Container object and
    // not for an equal copy.
    EXPECT_EQ(one->TypedDescriptor(), stack.TypedDescriptor());
    EXPECT_TRUE(one->IsAccountBound());
    ASSERT_NE(one->ImageUrl(), nullptr);
    // The stack was built without an image of its own; this is the address of the egg's container.
    EXPECT_EQ(*one->ImageUrl(), "https://cdn.example/egg.png");
}

TEST_F(KindsTest, ContainerDetailsListThePrizesInOrderWithTheOwnedStack) {
    const auto bytes = ReadFurnitureFixture("container_items");
    const ContainerDetails details(Open<fbs::container::ContainerDetails>(bytes));
    ASSERT_EQ(details.Probabilities().size(), 2u);
    EXPECT_EQ(details.Probabilities()[0].Item().Id, "egg");
    // A chance means nothing without its denominator, which differs between prizes: the egg has 25
    // in 100, or one in four, while the gold is counted out of 1000.
    EXPECT_EQ(details.Probabilities()[0].Probability(), 25u);
    EXPECT_EQ(details.Probabilities()[0].Denominator(), 100u);
    EXPECT_EQ(details.Probabilities()[1].Item().Type, GameItemType::Gold);
    EXPECT_EQ(details.Probabilities()[1].Denominator(), 1000u);
    // Items gives the prizes without their chances, in the same order, so index 1 is the gold and
    // 500 is its amount.
    const auto items = details.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Amount, 500);
    ASSERT_NE(details.Owned(), nullptr);
    EXPECT_EQ(details.Owned()->Count(), 3);
    EXPECT_TRUE(details.Owned()->IsStarred());
    EXPECT_FALSE(details.Owned()->IsAccountBound());
}

// Conversions of game items

TEST_F(KindsTest, GameItemsOfTheseKindsBecomeTheirItems) {
    // ToItem answers with a general item pointer. The cast is therefore a check in itself: it
    // gives null if the game item's type led to another class.
    const auto egg = std::dynamic_pointer_cast<ContainerItem>(
        GameItemBuffer(GameItemType::Container, "egg", 2, true).Read().ToItem(true));
    ASSERT_NE(egg, nullptr);
    EXPECT_EQ(egg->Count(), 2);
    EXPECT_TRUE(egg->IsAccountBound());
    // The record holds just the id, so the name has to come from the cached descriptor.
    EXPECT_EQ(egg->TypedDescriptor()->Name(), "Dragon egg");

    const auto sunset = std::dynamic_pointer_cast<ProfileBackgroundItem>(
        GameItemBuffer(GameItemType::ProfileBackground, "bg_sunset", 1, false, "stack-9").Read().ToItem(true));
    ASSERT_NE(sunset, nullptr);
    EXPECT_EQ(sunset->Count(), 1);
    EXPECT_EQ(sunset->TypedDescriptor()->Name(), "Sunset");
    // Numbered copies are keyed by their stack.
    ASSERT_NE(sunset->StackId(), nullptr);
    EXPECT_EQ(*sunset->StackId(), "stack-9");
    EXPECT_EQ(ItemKey::Of(*sunset).StackId(), "stack-9");
    // The key made from the converted item and the key made from the raw record have to be equal,
    // or one numbered copy could be filed under two keys.
    EXPECT_EQ(ItemKey::Of(*sunset), ItemKey(GameItemBuffer(GameItemType::ProfileBackground, "bg_sunset", 1, false,
                                                           "stack-9")
                                                .Read()));

    const auto pack = std::dynamic_pointer_cast<GiftPackItem>(
        GameItemBuffer(GameItemType::GiftPack, "starter_pack", 4, true).Read().ToItem(true));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->Type(), ItemType::GiftPack);
    // The name here is the id in upper case.
    EXPECT_EQ(pack->Name(), "STARTER_PACK");
    EXPECT_TRUE(pack->IsAccountBound());
    // The count is not the game item's.
    EXPECT_EQ(pack->Count(), 0);
    EXPECT_EQ(pack->TypedDescriptor()->GetShopAttributes(), nullptr);
}

TEST_F(KindsTest, AGameItemOfAnotherDescriptorIsNoContainerAndNoBackground) {
    struct Case {
        GameItemType type;
        std::string id;
        std::string message;
    };
    // Each kind is tried with an id cached for the other kind and with an id that names neither.
    // Both end in the same message, which quotes the id and the requested type, so a caller cannot
    // tell a wrong kind from an unknown id by it.
    const Case cases[] = {
        {GameItemType::Container, "bg_sunset", "GameItem: bg_sunset of type: Container is not a container"},
        {GameItemType::Container, "nowhere", "GameItem: nowhere of type: Container is not a container"},
        {GameItemType::ProfileBackground, "egg",
         "GameItem: egg of type: ProfileBackground is not a profile background"},
        {GameItemType::ProfileBackground, "nowhere",
         "GameItem: nowhere of type: ProfileBackground is not a profile background"},
    };
    for (const Case& c : cases) {
        // The buffer is a temporary that ends with this statement, while ToItem runs later. The
        // GameItem must therefore not point back into the buffer.
        const GameItem gameItem = GameItemBuffer(c.type, c.id, 1, false).Read();
        try {
            gameItem.ToItem(true);
            ADD_FAILURE() << c.id << ": no error";
        } catch (const base::InvalidOperationException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Backgrounds

TEST_F(KindsTest, ABackgroundWithoutShopAttributesAnswersTheUnknownOnes) {
    const auto sunset = Cached<ProfileBackground>("bg_sunset");
    ASSERT_NE(sunset, nullptr);
    EXPECT_EQ(sunset->Type(), ItemDescriptorType::ProfileBackground);
    EXPECT_TRUE(sunset->AccountBound());
    EXPECT_EQ(sunset->Name(), "Sunset");
    EXPECT_EQ(sunset->Rarity(), ItemRarity::Legendary);
    EXPECT_TRUE(sunset->IsTradable());
    EXPECT_TRUE(sunset->IsRemote());

    // This background has metadata enough for a name but no shop attributes, so rarity and
    // tradability fall back to None and false.
    const auto bare = Cached<ProfileBackground>("bg_bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Name(), "Bare");
    ASSERT_NE(bare->GetShopAttributes(), nullptr);
    EXPECT_EQ(bare->Rarity(), ItemRarity::None);
    EXPECT_FALSE(bare->IsTradable());

    // Built by hand from an id, a null and empty strings. Here even the name is empty, yet the
    // shop attributes are still an object and not null.
    const ProfileBackground none("bg_none", false, nullptr, "", "", "");
    EXPECT_EQ(none.Name(), "");
    EXPECT_NE(none.GetShopAttributes(), nullptr);
}

TEST_F(KindsTest, AddressesTakeTheResolutionTier) {
    const auto sunset = Cached<ProfileBackground>("bg_sunset");
    // The tier is appended to the stored address as "@", the number and "x", so 3 gives "@3x". The
    // number is not clamped: -2 goes through as "@-2x".
    EXPECT_EQ(sunset->GetImageUrl(3), std::optional<std::string>("https://cdn.example/sunset_img@3x"));
    EXPECT_EQ(sunset->GetAssetUrl(1), std::optional<std::string>("https://cdn.example/sunset@1x"));
    EXPECT_EQ(sunset->GetAssetUrl(-2), std::optional<std::string>("https://cdn.example/sunset@-2x"));
    // A colour background has no address to extend, so the answer is nullopt and not a bare "@3x".
    const ProfileBackground plain("bg-color-Red", "Red");
    EXPECT_EQ(plain.GetImageUrl(3), std::nullopt);
    EXPECT_EQ(plain.GetAssetUrl(3), std::nullopt);
}

TEST(ProfileBackgroundTest, ColourBackgroundsAreLocal) {
    const auto fallback = ProfileBackground::Default("Blue");
    EXPECT_EQ(fallback->Id(), "bg-color-Blue");
    EXPECT_FALSE(fallback->IsRemote());
    EXPECT_TRUE(fallback->AccountBound());
    EXPECT_EQ(fallback->Metadata(), nullptr);
    // Each call makes a new descriptor, so two defaults of one colour differ as pointers; compare
    // them by id.
    EXPECT_NE(ProfileBackground::Default("Blue"), fallback);

    // Set up after the checks on Default, which therefore run without a provider from this test.
    test::RegisteredProvider provider;
    const auto red = ProfileBackgroundItem::OfColor("Red");
    EXPECT_EQ(red->DescriptorId(), "bg-color-Red");
    EXPECT_EQ(red->Name(), "Red");
    // Binding of item and descriptor are separate answers: the default descriptor above says it is
    // account bound, while an item made from a colour is not.
    EXPECT_FALSE(red->IsAccountBound());
    ASSERT_NE(red->Metadata(), nullptr);
    // Having metadata does not imply a stack: the metadata is present here and the stack id is
    // still null.
    EXPECT_EQ(red->StackId(), nullptr);
    EXPECT_FALSE(red->TypedDescriptor()->IsRemote());
    const ProfileBackgroundItem transparent("bg-color-Transparent", "Transparent");
    EXPECT_EQ(transparent.Name(), "Transparent");
}

// One wire table carries both stocks, and the flag given to the constructor picks which of them
// the item reads. Unlike a container item, a background does not choose the stock by itself.
TEST(ProfileBackgroundItemTest, EachStockReadsItsOwnCountStarAndEquippedFlag) {
    struct Case {
        bool accountBound;
        int32_t count;
        bool starred;
        int32_t inUse;
    };
    // Equipped and starred in the ordinary stock only.
    const Case cases[] = {{false, 4, true, 1}, {true, 2, false, 0}};
    test::RegisteredProvider provider;
    const auto descriptor = std::make_shared<const ProfileBackground>("bg_sunset", false, nullptr, "", "", "");
    flatbuffers::FlatBufferBuilder builder;
    // Written here: 4 ordinary copies, starred and equipped, and 2 bound copies, neither starred
    // nor equipped. Reading with false gives 4, true and 1 in use; reading with true gives 2,
    // false and 0. The equipped flag comes out as a count of 1 or 0.
    builder.Finish(fbs::profileBackground::CreateProfileBackgroundItem(builder, builder.CreateString("bg_sunset"), 0, 4,
                                                                       true, 2, false, true, false));
    const auto& wire = *flatbuffers::GetRoot<fbs::profileBackground::ProfileBackgroundItem>(builder.GetBufferPointer());
    for (const Case& c : cases) {
        const ProfileBackgroundItem item(wire, descriptor, c.accountBound);
        EXPECT_EQ(item.Type(), ItemType::ProfileBackground);
        EXPECT_EQ(item.IsAccountBound(), c.accountBound);
        EXPECT_EQ(item.Count(), c.count) << c.accountBound;
        EXPECT_EQ(item.IsStarred(), c.starred) << c.accountBound;
        EXPECT_EQ(item.InUseCount(), c.inUse) << c.accountBound;
        EXPECT_EQ(item.Metadata(), nullptr);
    }
}

}  // namespace
}  // namespace ql
