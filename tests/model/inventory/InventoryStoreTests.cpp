// The inventory's store: what a session begin fills, how additions merge,
// what change events and wallets do to counts, and the failure log. The
// signals are raised as the session and the dispatcher raise them, over
// buffers flatc wrote from the fixtures.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/networking/MissingDescriptorException.h"
#include "app/signals/EventWalletUpdated.h"
#include "app/signals/SessionEnd.h"
#include "base/Exceptions.h"
#include "core/Signal.h"
#include "model/inventory/InventoryManager.h"
#include "model/items/Currencies.h"
#include "model/items/CurrencyCost.h"
#include "model/items/EmoteItem.h"
#include "model/items/GameItem.h"
#include "model/items/ClothingEntity.h"
#include "model/items/ClothingItem.h"
#include "model/items/Collectible.h"
#include "model/items/Item.h"
#include "model/items/ItemMetaData.h"
#include "model/items/NFTItem.h"
#include "model/items/Outfit.h"
#include "model/items/PetEntity.h"
#include "model/items/PetInfo.h"
#include "model/items/PetItem.h"
#include <flatbuffers/flatbuffers.h>

#include "protocol/Models_generated.h"
#include "protocol/Notification_generated.h"
#include "social/events/EventWallet.h"
#include "tests/model/inventory/InventoryFixture.h"

namespace ql {
namespace {

using Source = fbs::networking::socket::notification::InventoryChangeSource;
// The ceiling of a count. Wallet amounts are wider on the wire and are expected to stop here.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Runs the inventory without a session or server. The tests raise the signals themselves, and
// handlers run inside the dispatch, so counts can be read on the next line without waiting.
class InventoryStoreTest : public test::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The modules must be bound before the inventory. A failed assertion in SetUp also makes
        // gtest skip the test body.
        ASSERT_TRUE(BindModules());
        BindInventory();
    }

    // Raises exactly one update, so the update counts in the tests below start from 1.
    void BeginSession() {
        DispatchSessionMetadata(test::ReadInventoryFixture("session_user"),
                                test::ReadInventoryFixture("session_inventory"),
                                test::ReadInventoryFixture("session_event"));
    }

    // Answers -1 when no entry exists. The binding is part of the key, so the two stocks of one
    // emote are looked up separately.
    int32_t EmoteCount(const std::string& id, bool accountBound) const {
        const auto it = _inventory->Items().find(ItemKey(ItemType::Emote, id, accountBound, std::nullopt));
        return it == _inventory->Items().end() ? -1 : it->second->Count();
    }

    // The name matters for CustomCurrency, where the type alone does not say which balance is
    // meant.
    int32_t Balance(CurrencyType type, std::optional<std::string> custom = std::nullopt) {
        return _inventory->GetItemCount(type, custom);
    }
};

TEST_F(InventoryStoreTest, SessionBeginFillsEmotesAndWalletWithOneUpdate) {
    BeginSession();

    EXPECT_EQ(_updates, 1);
    // The free emote every user has, bound and local; both sides of a record
    // with both stocks; the bound side alone of a record without tradable
    // copies; nothing of records whose descriptors are unknown.
    EXPECT_EQ(EmoteCount("emote-wave", true), 1);
    EXPECT_FALSE(_inventory->Items().at(ItemKey(ItemType::Emote, "emote-wave", true, std::nullopt))->IsInRemoteInventory());
    // The free emote comes as a bound copy alone, with no tradable twin beside it.
    EXPECT_EQ(EmoteCount("emote-wave", false), -1);
    EXPECT_EQ(EmoteCount("emote-dance", false), 3);
    EXPECT_EQ(EmoteCount("emote-dance", true), 1);
    EXPECT_TRUE(_inventory->Items().at(ItemKey(ItemType::Emote, "emote-dance", false, std::nullopt))->IsStarred());
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    EXPECT_EQ(EmoteCount("emote-bow", false), -1);
    EXPECT_EQ(EmoteCount("emote-ghost", false), -1);
    EXPECT_EQ(EmoteCount("emote-phantom", true), -1);

    // One line per step that skipped something, in the order of the steps.
    EXPECT_EQ(_warnings->LinesWith("Failed to add"),
              (std::vector<std::string>{"Failed to add 1 clothing item(s) to the inventory: cloth-ghost",
                                        "Failed to add 2 emote item(s) to the inventory: emote-ghost, emote-phantom",
                                        "Failed to add 1 furniture item(s) to the inventory: sofa-ghost",
                                        "Failed to add 1 NFT item(s) to the inventory: nft-broken"}));
}

TEST_F(InventoryStoreTest, SessionBeginFillsClothingFurnitureTokenOutfitsAndCollectibles) {
    BeginSession();
    // As with EmoteCount, -1 means that there is no entry, so the table can tell a missing item
    // from an empty one.
    const auto count = [&](ItemType type, const std::string& id, bool bound) {
        const auto it = _inventory->Items().find(ItemKey(type, id, bound, std::nullopt));
        return it == _inventory->Items().end() ? -1 : it->second->Count();
    };
    struct Case {
        ItemType type;
        const char* id;
        bool bound;
        int32_t expected;
    };
    const Case cases[] = {
        // Both stocks of one record.
        {ItemType::Clothing, "shirt-1", false, 2},
        {ItemType::Clothing, "shirt-1", true, 1},
        // A hair front brings its back, with the front's binding.
        {ItemType::Clothing, "hairfront-1", false, 3},
        {ItemType::Clothing, "hairback-1", false, 1},
        {ItemType::Clothing, "hairback-1", true, -1},
        // Free pieces: bound when not owned, only the owned copy otherwise.
        {ItemType::Clothing, "skin-free", true, 1},
        {ItemType::Clothing, "free-owned", false, 1},
        {ItemType::Clothing, "free-owned", true, -1},
        {ItemType::Clothing, "shirt-2", true, -1},
        {ItemType::Clothing, "humanoid-size-tall", true, -1},
        {ItemType::Clothing, "cloth-ghost", false, -1},
        {ItemType::Furniture, "sofa-1", false, 3},
        {ItemType::Furniture, "sofa-1", true, 1},
        {ItemType::Furniture, "sofa-ghost", false, -1},
    };
    // The kind, id and binding are streamed into the message because all the cases fail on the
    // same source line.
    for (const auto& c : cases)
        EXPECT_EQ(count(c.type, c.id, c.bound), c.expected) << ItemKey::TypeName(c.type) << " " << c.id << " " << c.bound;

    // The active event's collectibles are held as the event sent them.
    std::shared_ptr<CollectibleItem> collectible;
    const auto entry = _inventory->Items().find(ItemKey(ItemType::Collectible, "token-a", true, std::nullopt));
    // The iterator is read next, so a missing entry has to end the test here.
    ASSERT_NE(entry, _inventory->Items().end());
    collectible = std::dynamic_pointer_cast<CollectibleItem>(entry->second);
    ASSERT_NE(collectible, nullptr);
    EXPECT_EQ(collectible->OwnedAmount(), 4);

    const auto& skin = _inventory->Items().at(ItemKey(ItemType::Clothing, "skin-free", true, std::nullopt));
    // The free piece was granted locally and not by a server record, and the flag keeps that
    // difference.
    EXPECT_FALSE(skin->IsInRemoteInventory());
    const auto& shirt = _inventory->Items().at(ItemKey(ItemType::Clothing, "shirt-1", false, std::nullopt));
    EXPECT_TRUE(shirt->IsInRemoteInventory());
    EXPECT_EQ(shirt->InUseCount(), 1);
    // Copies placed in rooms are what cannot be traded.
    EXPECT_EQ(_inventory->Items().at(ItemKey(ItemType::Furniture, "sofa-1", false, std::nullopt))->NonTradableCount(), 2);
    // The map holds base pointers, and the link to the back piece is reached through the clothing
    // type.
    const auto front = std::dynamic_pointer_cast<ClothingItem>(
        _inventory->Items().at(ItemKey(ItemType::Clothing, "hairfront-1", false, std::nullopt)));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->LinkedItem(), nullptr);
    EXPECT_EQ(front->LinkedItem()->DescriptorId(), "hairback-1");
    // The back has no record of its own. The front brought it in, so it does not count as remote
    // even though the front came from the server.
    EXPECT_FALSE(front->LinkedItem()->IsInRemoteInventory());

    // The token outfit: its body piece plain and tradable, the rest bound
    // with the token's metadata.
    std::shared_ptr<NFTItem> nft;
    // The lookup succeeds when the key is held, and hands the entry out as the requested type.
    ASSERT_TRUE(_inventory->TryGetItem(ItemKey(ItemType::NFT, "nft-1", true, std::nullopt), nft));
    const auto pieces = nft->GetOutfit()->Clothing();
    // The checks below index both pieces, so any other size must stop the test.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].DescriptorId(), "body-token");
    EXPECT_FALSE(pieces[0].IsAccountBound());
    ASSERT_NE(pieces[0].Metadata(), nullptr);
    // The body piece carries the item data with its stack id but no token data. The other piece is
    // the one that names the token.
    EXPECT_FALSE(pieces[0].Metadata()->NFTData().has_value());
    ASSERT_TRUE(pieces[0].Metadata()->NFIItemData().has_value());
    EXPECT_EQ(pieces[0].Metadata()->NFIItemData()->StackId, "s-1");
    EXPECT_TRUE(pieces[0].Metadata()->NfiTemplateMetadata().has_value());
    EXPECT_EQ(pieces[0].GetColorId(), ColorId(2));
    EXPECT_EQ(pieces[1].DescriptorId(), "shirt-1");
    EXPECT_TRUE(pieces[1].IsAccountBound());
    ASSERT_NE(pieces[1].Metadata(), nullptr);
    // The token id differs from the id in the inventory key, which is nft-1.
    EXPECT_EQ(pieces[1].Metadata()->NFTData()->TokenId, "tok-1");
    // The broken token was reported in the failure log and left no entry behind.
    EXPECT_FALSE(_inventory->TryGetItem(ItemKey(ItemType::NFT, "nft-broken", true, std::nullopt), nft));
}

// A clothing record is taken only with a cached clothing descriptor: one of
// another kind or none fails the record, empty or not, and an empty record
// with its descriptor cached leaves nothing and no failure.
TEST_F(InventoryStoreTest, ClothingRecordsNeedACachedClothingDescriptor) {
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::clothing::ClothingItem>> records;
    // The two numbers are separate stocks and not a total and its part: shirt-2 with 1 and 1 gives
    // one tradable and one bound copy.
    const auto record = [&](const char* id, uint32_t owned, uint32_t bound) {
        records.push_back(fbs::clothing::CreateClothingItemDirect(builder, id, owned, 0, 0, 0, false, bound));
    };
    // The descriptor is cached, but it belongs to an emote, so the record must fail even though
    // the id is known.
    record("emote-dance", 1, 0);
    // Both stocks are 0 and the descriptor is known, so there is no entry in either binding and no
    // failure.
    record("shirt-1", 0, 0);
    record("hairfront-1", 0, 2);
    // An empty record still fails when its descriptor is unknown, so the descriptor is what
    // decides, not the amounts.
    record("cloth-ghost", 0, 0);
    record("shirt-2", 1, 1);
    // The builder's buffer is readable after Finish and not before.
    builder.Finish(fbs::user::CreateInventoryDirect(builder, &records));
    DispatchSessionMetadata(test::ReadInventoryFixture("session_user"),
                            {builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()});

    const auto count = [&](const std::string& id, bool bound) {
        const auto it = _inventory->Items().find(ItemKey(ItemType::Clothing, id, bound, std::nullopt));
        return it == _inventory->Items().end() ? -1 : it->second->Count();
    };
    struct Case {
        const char* id;
        bool bound;
        int32_t expected;
    };
    // The bound front is held twice but brings one back, and that back is bound as well.
    for (const Case& c : {Case{"emote-dance", false, -1}, Case{"shirt-1", false, -1}, Case{"shirt-1", true, -1},
                          Case{"hairfront-1", true, 2}, Case{"hairfront-1", false, -1}, Case{"hairback-1", true, 1},
                          Case{"hairback-1", false, -1}, Case{"shirt-2", false, 1}, Case{"shirt-2", true, 1}})
        EXPECT_EQ(count(c.id, c.bound), c.expected) << c.id << " " << c.bound;
    // The rejected clothing record must not turn up under the kind of its descriptor either.
    EXPECT_EQ(_inventory->Items().count(ItemKey(ItemType::Emote, "emote-dance", false, std::nullopt)), 0u);

    const auto front = std::dynamic_pointer_cast<ClothingItem>(
        _inventory->Items().at(ItemKey(ItemType::Clothing, "hairfront-1", true, std::nullopt)));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->LinkedItem(), nullptr);
    // This compares pointers: the front links to the very object stored under the back's key, not
    // to a copy, so a change to one is seen through the other.
    EXPECT_EQ(front->LinkedItem(),
              _inventory->Items().at(ItemKey(ItemType::Clothing, "hairback-1", true, std::nullopt)));
    // Linking the back leaves the front's own descriptor in place.
    EXPECT_EQ(front->TypedDescriptor()->Id(), "hairfront-1");

    const auto clothingFailures = _warnings->LinesWith("clothing item(s)");
    // Calling front on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(clothingFailures.empty());
    // The ids stand in the order of the records. The empty shirt-1 between them is not counted.
    EXPECT_EQ(clothingFailures.front(), "Failed to add 2 clothing item(s) to the inventory: emote-dance, cloth-ghost");
}

TEST_F(InventoryStoreTest, NestedDescriptorsAreVerifiedBeforeTheyAreRead) {
    const auto nested = test::ReadInventoryFixture("nested_emote_descriptor");
    auto damaged = nested;
    // Half of the buffer is cut off, so offsets in the rest can point past its end. Reading it
    // without verifying could go outside the bytes.
    damaged.resize(damaged.size() / 2);
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<fbs::misc::UBytes>> entries;
    // The cast gives both pointers the same const type. Without it the braced list has no single
    // element type and does not compile.
    for (const std::vector<uint8_t>* bytes : {&nested, static_cast<const std::vector<uint8_t>*>(&damaged)}) {
        // A buffer nested in a byte vector would otherwise be aligned for bytes only, while its
        // scalars need more when read in place. The call has to come directly before the vector is
        // created.
        builder.ForceVectorAlignment(bytes->size(), 1, alignof(flatbuffers::largest_scalar_t));
        const auto content = builder.CreateVector(*bytes);
        entries.push_back(fbs::misc::CreateUBytes(builder, content));
    }
    std::vector<flatbuffers::Offset<fbs::emote::EmoteItem>> emotes{
        fbs::emote::CreateEmoteItemDirect(builder, "emote-nested", 2)};
    builder.Finish(fbs::user::CreateInventoryDirect(builder, nullptr, nullptr, &emotes, &entries));
    const std::vector<uint8_t> inventory(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());

    // The user part is empty, so the emote rests on the inventory buffer alone.
    DispatchSessionMetadata({}, inventory);
    // The intact descriptor is still used although a damaged one follows it in the same list.
    EXPECT_EQ(EmoteCount("emote-nested", false), 2);
    // Only the damaged entry is reported. It is not a failed item, so no such line may appear.
    EXPECT_EQ(_warnings->LinesWith("damaged descriptor").size(), 1u);
    EXPECT_TRUE(_warnings->LinesWith("Failed to add").empty());
}

TEST_F(InventoryStoreTest, WalletBalancesSaturateInsteadOfReadingAsNone) {
    BeginSession();
    // Expected values are counts as the inventory holds them, after narrowing from the wire.
    struct Case {
        CurrencyType type;
        int32_t expected;
    };
    // Gold is 3,000,000,000 and room boost tokens 2,147,483,648 on the wire:
    // a rich user keeps the largest count rather than none.
    const Case cases[] = {
        {CurrencyType::Bubbles, 120},         {CurrencyType::Gold, kMax},
        {CurrencyType::Grab, 4},              {CurrencyType::PromoTokens, kMax},
        {CurrencyType::RoomBoostTokens, kMax}, {CurrencyType::RoomVoiceTokens, 6},
        {CurrencyType::TesselCoins, 7},       {CurrencyType::Cash, 8},
        {CurrencyType::Energy, 0},            {CurrencyType::LuckyTokens, 25},
    };
    // The currency's number is streamed so that a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(Balance(c.type), c.expected) << static_cast<int>(c.type);
    EXPECT_EQ(Balance(CurrencyType::CustomCurrency, "shells"), 40);
    // A custom currency without a descriptor is skipped with a warning, and the known one next to
    // it still gets its balance.
    EXPECT_EQ(_warnings->LinesWith("custom currency"),
              std::vector<std::string>{"Missing descriptor for custom currency: unheard-coin"});
    // The cut balance covers a price of the same size, so the comparison includes equality.
    EXPECT_TRUE(_inventory->HasItemCount(CurrencyCost(CurrencyType::Gold, kMax, std::nullopt)));
    // The balance is 120: a price of 121 is one too many, and 120 itself is covered.
    EXPECT_FALSE(_inventory->HasItem(CurrencyCost(CurrencyType::Bubbles, 121, std::nullopt)));
    EXPECT_TRUE(_inventory->HasItem(CurrencyCost(CurrencyType::Bubbles, 120, std::nullopt)));
}

TEST_F(InventoryStoreTest, WalletEntriesAreTheWalletsOwnItems) {
    BeginSession();
    const auto gold = _inventory->GetItem(CurrencyType::Gold, std::nullopt);
    const auto& entry = _inventory->Items().at(ItemKey(CurrencyType::Gold, std::nullopt));
    // The wallet and the map share one object, so a balance cannot differ between the two ways of
    // reading it.
    EXPECT_EQ(entry.get(), gold.get());
    // A currency cost goes to the wallet: 120 and 5 make 125, with one update on top of the
    // fill's.
    _inventory->AddItem(CurrencyCost(CurrencyType::Bubbles, 5, std::nullopt));
    EXPECT_EQ(Balance(CurrencyType::Bubbles), 125);
    EXPECT_EQ(_updates, 2);
}

TEST_F(InventoryStoreTest, ANewSessionRefillsFromScratch) {
    BeginSession();
    // This takes away more dances than are held, so the second begin has to create the entry anew.
    DispatchChange("change_dance_minus5");
    // A negative cost lowers the balance. Gold would stay below the maximum if the second begin
    // kept the old wallet.
    _inventory->AddItem(CurrencyCost(CurrencyType::Gold, -100, std::nullopt));
    BeginSession();
    EXPECT_EQ(EmoteCount("emote-dance", false), 3);
    EXPECT_EQ(Balance(CurrencyType::Gold), kMax);
}

TEST_F(InventoryStoreTest, OnlyALogoutEmptiesTheInventory) {
    struct Case {
        bool logout;
        int32_t bubbles;
        int32_t bow;
    };
    // The plain end comes first and keeps everything. After a logout the balance reads 0, while
    // the emote has no entry at all.
    for (const Case c : {Case{false, 120, 3}, Case{true, 0, -1}}) {
        // A new begin in each round keeps the cases independent of what the last end left.
        BeginSession();
        EndSession(c.logout);
        EXPECT_EQ(Balance(CurrencyType::Bubbles), c.bubbles) << c.logout;
        EXPECT_EQ(EmoteCount("emote-bow", true), c.bow) << c.logout;
    }
}

TEST_F(InventoryStoreTest, TheSameCopyMergesAndTheOtherBindingIsItsOwnEntry) {
    BeginSession();
    // The fixture serves as a source of items: a tradable dance, an unknown emote and a bound bow,
    // in that order. Several tests below rely on these positions.
    const auto rewards = test::RewardsOf("change_fails_part_way");
    const GameItem& tradable = rewards[0];  // emote-dance, 1
    // The other binding gives the copy another key, so it must not merge with the tradable one.
    const GameItem bound = GameItem::WithAccountBound(tradable, true);
    const auto before = _inventory->Items().size();

    // The held object is noted before the additions, since its identity is what the checks
    // compare.
    const auto stored = _inventory->Items().at(tradable.Key());
    const auto first = _inventory->AddItem(tradable);
    const auto second = _inventory->AddItem(tradable);
    // The call answers the object it made, which was merged into the held
    // entry: the entry keeps its identity and grows.
    EXPECT_NE(first.get(), stored.get());
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(_inventory->Items().at(tradable.Key()).get(), stored.get());
    // 3 held and two additions of 1.
    EXPECT_EQ(EmoteCount("emote-dance", false), 5);
    EXPECT_TRUE(second->IsNew());

    _inventory->AddItem(bound);
    EXPECT_EQ(EmoteCount("emote-dance", true), 2);
    // Both bindings already had an entry, so the additions raise counts and leave the size as it
    // was.
    EXPECT_EQ(_inventory->Items().size(), before);
    // The fill and three single additions, one update each.
    EXPECT_EQ(_updates, 4);
}

TEST_F(InventoryStoreTest, AnAdditionToAnEmptyKeyStoresTheGivenItem) {
    BeginSession();
    // With the bow's entry gone, the next addition finds nothing to merge into.
    _inventory->RemoveAllItemsOfType(ItemType::Emote);
    const auto rewards = test::RewardsOf("change_fails_part_way");
    const auto added = _inventory->AddItem(rewards[2]);
    // Here the answered object is the stored one, unlike an addition that merges. Callers must not
    // count on either case without knowing what was held.
    EXPECT_EQ(_inventory->Items().at(rewards[2].Key()).get(), added.get());
    // The count is 1 and not 4, so nothing of the 3 removed copies remains.
    EXPECT_EQ(EmoteCount("emote-bow", true), 1);
}

TEST_F(InventoryStoreTest, RemovingLowersAndDropsAtZero) {
    BeginSession();
    const auto rewards = test::RewardsOf("change_fails_part_way");
    // The same request is used three times: it takes 2 of 3, then meets 1, then finds nothing.
    const GameItem two = GameItem::WithAmount(rewards[0], 2);
    const auto entry = _inventory->RemoveItem(two);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Count(), 1);
    const auto last = _inventory->RemoveItem(two);
    EXPECT_EQ(last.get(), entry.get());
    // Taking 2 from 1 stops at 0. The object is out of the map, but the shared pointer keeps it
    // readable.
    EXPECT_EQ(last->Count(), 0);
    EXPECT_EQ(EmoteCount("emote-dance", false), -1);
    // With no entry left the answer is null, which callers have to check.
    EXPECT_EQ(_inventory->RemoveItem(two), nullptr);
    // The fill and three removals. The last one announces too, although it found nothing.
    EXPECT_EQ(_updates, 4);
}

TEST_F(InventoryStoreTest, ASwapRemovesFirstAndAnnouncesOnce) {
    BeginSession();
    const auto rewards = test::RewardsOf("change_fails_part_way");
    // The amount equals the whole stock, so the removal half of the swap empties the entry.
    const GameItem threeDances = GameItem::WithAmount(rewards[0], 3);
    // Removing first empties the entry, so the addition starts it again
    // from the given item.
    _inventory->AddAndRemoveOptional(&threeDances, &threeDances);
    EXPECT_EQ(EmoteCount("emote-dance", false), 3);
    // The swap raises one update for both halves, so listeners do not see the state in between.
    EXPECT_EQ(_updates, 2);
    // The first argument is what is added and the second what is removed. Either may be null, and
    // the other half still applies.
    _inventory->AddAndRemoveOptional(nullptr, &rewards[2]);
    EXPECT_EQ(EmoteCount("emote-bow", true), 2);
    _inventory->AddAndRemoveOptional(&rewards[2], nullptr);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    // The fill and three calls, including the two with just one half.
    EXPECT_EQ(_updates, 4);
    // No wallet, no change and no signal.
    _inventory->UpdateWallet(nullptr);
    EXPECT_EQ(_updates, 4);
}

TEST_F(InventoryStoreTest, OnlyCollectiblesAreReachedByKindAndId) {
    BeginSession();
    // These kinds are refused because a kind and an id do not say which binding or stack is meant
    // in the key.
    const ItemType kinds[] = {ItemType::Clothing,   ItemType::Emote,      ItemType::NFT,
                              ItemType::Pet,        ItemType::Furniture,  ItemType::Currency,
                              ItemType::ProfileBackground, ItemType::Container, ItemType::GiftPack};
    for (const ItemType kind : kinds) {
        const std::string name = ItemKey::TypeName(kind);
        try {
            // The bow is held, so for the emote kind the refusal cannot come from a missing item.
            _inventory->GetItemCount(kind, "emote-bow");
            // This is reached when nothing was thrown. It records the failure and lets the other
            // kinds run.
            ADD_FAILURE() << name << " was counted";
        } catch (const base::ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), name + " item cannot be accessed by type and id");
        }
        try {
            _inventory->RemoveItem(kind, "emote-bow", 1);
            ADD_FAILURE() << name << " was removed";
        } catch (const base::ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), name + " item cannot be removed by type and id");
        }
    }
    // Collectibles do not throw: the count reads 0 here, and the removal below answers null.
    EXPECT_EQ(_inventory->GetItemCount(ItemType::Collectible, "token-a"), 0);
    EXPECT_EQ(_inventory->RemoveItem(ItemType::Collectible, "token-a", 1), nullptr);
    // The refused removals left the held emote alone.
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
}

TEST_F(InventoryStoreTest, TheFailureLogCutsLongListsAndEmptiesTheList) {
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; ++i) {
        // Counting from 10000 keeps five digits throughout, so all ids have the same length and
        // the cut falls at a known place.
        std::string id = "item-" + std::to_string(10000 + i);  // 10 characters
        ASSERT_EQ(id.size(), 10u);
        hundred.push_back(id);
    }
    // 100 ids of 10 characters with 99 separators of 2 make 1198 characters, far above the limit.
    std::string joined;
    for (const auto& id : hundred)
        joined += (joined.empty() ? "" : ", ") + id;

    struct Case {
        std::vector<std::string> ids;
        std::string expected;  // empty: nothing logged
    };
    // The cut counts characters and not ids. An id with its separator takes 12, so 255 holds 21 of
    // them and the first 3 letters of the next. The number in front still says 100.
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "Failed to add 1 clothing item(s) to the inventory: a"},
        {{"a", "b"}, "Failed to add 2 clothing item(s) to the inventory: a, b"},
        {hundred, "Failed to add 100 clothing item(s) to the inventory: " + joined.substr(0, 255) + "..."},
        // Exactly 255 characters stay whole.
        {{std::string(255, 'x')}, "Failed to add 1 clothing item(s) to the inventory: " + std::string(255, 'x')},
        {{std::string(256, 'x')},
         "Failed to add 1 clothing item(s) to the inventory: " + std::string(255, 'x') + "..."},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps earlier lines out of the comparison.
        test::WarningRecorder recorder;
        // The call empties the list it is given, and the table is const, so it gets a copy.
        auto ids = c.ids;
        InventoryManager::LogInventoryAddFailures(ids, "clothing");
        EXPECT_TRUE(ids.empty());
        // An empty list must log nothing at all, not a line with a count of 0.
        if (c.expected.empty())
            EXPECT_TRUE(recorder.Lines().empty());
        else
            EXPECT_EQ(recorder.Lines(), std::vector<std::string>{c.expected});
    }
}

TEST_F(InventoryStoreTest, ChangeEventsLowerAndRemoveEntries) {
    BeginSession();
    DispatchChange("change_dance_minus2");
    EXPECT_EQ(EmoteCount("emote-dance", false), 1);
    // The change names the tradable stock, so the bound copy is untouched.
    EXPECT_EQ(EmoteCount("emote-dance", true), 1);
    DispatchChange("change_dance_minus5");
    // Taking 5 from 1 drops the entry and does not leave a negative count.
    EXPECT_EQ(EmoteCount("emote-dance", false), -1);
    EXPECT_EQ(EmoteCount("emote-dance", true), 1);
    EXPECT_EQ(_updates, 3);
    // Losses are announced through the same reward signal as gains.
    ASSERT_EQ(_rewards.size(), 2u);
    EXPECT_EQ(_rewards[1].ChangeSource, Source::TradeCancelled);
    // The announced amount is the one in the event, -5, although just 1 copy was there to take.
    EXPECT_EQ(_rewards[1].Items.at(0).Amount, -5);
    // Neither change came from an ad, so the analytics provider gets nothing.
    EXPECT_TRUE(_provider->Events().empty());
}

TEST_F(InventoryStoreTest, RemovingAHairFrontTakesItsBackAlong) {
    BeginSession();
    const ItemKey front(ItemType::Clothing, "hairfront-1", false, std::nullopt);
    const ItemKey back(ItemType::Clothing, "hairback-1", false, std::nullopt);
    DispatchChange("change_hair_minus2");
    // The front goes from 3 to 1. The back keeps its 1, since it does not follow the front's count
    // while the front is held.
    EXPECT_EQ(_inventory->Items().at(front)->Count(), 1);
    EXPECT_EQ(_inventory->Items().at(back)->Count(), 1);
    DispatchChange("change_hair_minus5");
    // Now 5 are taken from 1. The back has to go with the front, or a piece would stay that
    // nothing links to.
    EXPECT_FALSE(_inventory->Items().contains(front));
    EXPECT_FALSE(_inventory->Items().contains(back));
    // The back's removal is part of the same change and adds no update of its own.
    EXPECT_EQ(_updates, 3);
}

TEST_F(InventoryStoreTest, AnOutfitIsWearableWhenEveryPieceThatNeedsOwningIsOwned) {
    BeginSession();
    const auto piece = [](const char* id) { return ClothingEntity(std::string(id), ColorId(0)); };
    struct Case {
        std::vector<const char*> ids;
        bool expected;
    };
    // One missing piece is enough to refuse the outfit, and an outfit without pieces passes
    // because nothing is missing.
    const Case cases[] = {
        {{"shirt-1"}, true},
        {{"shirt-1", "shirt-2"}, false},
        // The local body-size effect need not be owned while cached...
        {{"humanoid-size-tall", "shirt-1"}, true},
        // ...and must be when it is not cached,
        {{"humanoid-size-short", "shirt-1"}, false},
        // and an effect of another id always must.
        {{"glow-effect", "shirt-1"}, false},
        {{}, true},
    };
    for (const auto& c : cases) {
        // The pieces are moved into the outfit, so each case builds its own list.
        std::vector<ClothingEntity> pieces;
        for (const char* id : c.ids)
            pieces.push_back(piece(id));
        EXPECT_EQ(_inventory->HasAllOutfitItems(Outfit(std::move(pieces), false)), c.expected)
            << (c.ids.empty() ? "" : c.ids[0]) << (c.ids.size() > 1 ? c.ids[1] : "");
    }
}

TEST_F(InventoryStoreTest, WearingTakingOffAndTokenLookups) {
    BeginSession();
    const ClothingEntity shirt(std::string("shirt-1"), ColorId(0));
    // The piece reaches the tradable stock of 2 and not the bound copy beside it.
    EXPECT_EQ(_inventory->GetItemCount(shirt), 2);
    EXPECT_TRUE(_inventory->HasItemCount(shirt, 2));
    EXPECT_FALSE(_inventory->HasItemCount(shirt, 3));
    // The server already reported one copy in use, so wearing one more makes 2.
    _inventory->WearItem(shirt);
    std::shared_ptr<ClothingItem> held;
    // This is the entry itself, so the calls below show up in it without another lookup.
    ASSERT_TRUE(_inventory->TryGetItem(shirt, held));
    EXPECT_EQ(held->InUseCount(), 2);
    _inventory->TakeOff(shirt);
    _inventory->TakeOff(shirt);
    _inventory->TakeOff(shirt);
    // In use is not clamped.
    EXPECT_EQ(held->InUseCount(), -1);
    // Wearing and taking off change the use count without an update. The fill's is still the only
    // one.
    EXPECT_EQ(_updates, 1);

    std::shared_ptr<NFTItem> nft;
    const auto rewards = test::RewardsOf("change_fails_part_way");
    // The item carries no token data, so there is nothing to look up.
    EXPECT_FALSE(_inventory->TryGetNFTItem(rewards[0], nft));
    // The item is still the dance emote. The lookup goes by the token in its metadata, which here
    // equals the id of the held token.
    const auto token = GameItem::WithMetadata(
        rewards[0], std::make_shared<const ItemMetaData>(NFTMetadata{"c-1", std::string("nft-1")}, std::nullopt,
                                                         std::nullopt));
    ASSERT_TRUE(_inventory->TryGetNFTItem(token, nft));
    EXPECT_EQ(nft->DescriptorId(), "nft-1");
    // The same item with a token id that is not held must not be found.
    const auto otherToken = GameItem::WithMetadata(
        rewards[0], std::make_shared<const ItemMetaData>(NFTMetadata{"c-1", std::string("tok-9")}, std::nullopt,
                                                         std::nullopt));
    EXPECT_FALSE(_inventory->TryGetNFTItem(otherToken, nft));
}

TEST_F(InventoryStoreTest, ARenamedPetIsRenamedInTheInventory) {
    BeginSession();
    // The pet comes from this event, so the rename below has something to act on.
    DispatchChange("change_pet_reward");
    std::shared_ptr<PetItem> pet;
    // The pet is found by its type, which avoids spelling out the stack id in its key.
    for (const auto& [key, item] : _inventory->Items())
        if (auto found = std::dynamic_pointer_cast<PetItem>(item))
            pet = found;
    ASSERT_NE(pet, nullptr);
    ASSERT_NE(pet->StackId(), nullptr);
    // The filling and the reward have raised updates by now, so the checks count from here.
    const int before = _updates;
    const auto rewards = test::RewardsOf("change_pet_reward");
    // The signal carries the right item but another stack id. The name must stay, because the
    // stack id alone picks the pet.
    Signal<>::Dispatch(PetRenamed(*pet->StackId() + "-other", "Nobody", rewards[0]));
    EXPECT_EQ(pet->Info()->Name(), "Tom");
    EXPECT_EQ(_updates, before);
    Signal<>::Dispatch(PetRenamed(*pet->StackId(), "Felix", rewards[0]));
    EXPECT_EQ(pet->Info()->Name(), "Felix");
    // A rename that matches raises one update, and the one that matched nothing raised none.
    EXPECT_EQ(_updates, before + 1);

    const PetEntity entity(*pet);
    EXPECT_EQ(_inventory->GetItemCount(entity), 1);
    // Equipping raises the use count by 1, and taking the pet off lowers it by the same.
    _inventory->EquipPet(entity, true);
    EXPECT_EQ(pet->InUseCount(), 1);
    _inventory->EquipPet(entity, false);
    EXPECT_EQ(pet->InUseCount(), 0);
}

TEST_F(InventoryStoreTest, AnEventThatDoesNotUpdateOnlyAnnouncesTheReward) {
    BeginSession();
    DispatchChange("change_offerwall_not_applied");
    // The fill's update is still the only one, since no count moved.
    EXPECT_EQ(_updates, 1);
    EXPECT_EQ(Balance(CurrencyType::Gold), kMax);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    ASSERT_EQ(_rewards.size(), 1u);
    EXPECT_EQ(_rewards[0].ChangeSource, Source::Offerwall);
    ASSERT_EQ(_rewards[0].Items.size(), 2u);
    // The reward lists both items as sent, although neither was added.
    EXPECT_EQ(_rewards[0].Items[0].Id, "Gold");
    EXPECT_EQ(_rewards[0].Items[1].Id, "emote-bow");
}

TEST_F(InventoryStoreTest, AdRewardsReachTheShopTracker) {
    BeginSession();
    DispatchChange("change_offerwall_not_applied");
    DispatchChange("change_video_reward");
    // This change is not an ad reward. It is here to show that it adds no event to the three.
    DispatchChange("change_dance_minus2");
    // 120 from the fill and 30 from the video.
    EXPECT_EQ(Balance(CurrencyType::Bubbles), 150);
    using Parameters = AnalyticsEvent::Parameters;
    const auto events = _provider->Events();
    // One event per item: two from the offerwall and one from the video. The checks below index
    // them.
    ASSERT_EQ(events.size(), 3u);
    for (const auto& event : events)
        EXPECT_EQ(event.Name, "ad_reward");
    // An event counts as an ad reward even if its items were not applied, so the 50 gold is
    // tracked while the balance stays.
    EXPECT_EQ(events[0].Parameters,
              (Parameters{{"item_type", GameItemTypeExtensions::AnalyticsName(GameItemType::Gold)},
                          {"amount", "50"},
                          {"source", "offerwall"}}));
    EXPECT_EQ(events[1].Parameters,
              (Parameters{{"item_type", GameItemTypeExtensions::AnalyticsName(GameItemType::Emote)},
                          {"amount", "1"},
                          {"source", "offerwall"}}));
    EXPECT_EQ(events[2].Parameters,
              (Parameters{{"item_type", GameItemTypeExtensions::AnalyticsName(GameItemType::Bubbles)},
                          {"amount", "30"},
                          {"source", "video_ad"}}));
}

TEST_F(InventoryStoreTest, AnAmountThatCannotBeNegatedIsRefused) {
    BeginSession();
    // A removal needs the amount with its sign turned. The smallest int32_t is -2,147,483,648, and
    // its positive counterpart is one above the largest, so turning it would overflow.
    DispatchChange("change_min_amount");
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    // The dance goes from 3 to 7, so one refused amount does not stop the rest of the event.
    EXPECT_EQ(EmoteCount("emote-dance", false), 7);
    EXPECT_EQ(_warnings->LinesWith("Refused an inventory change").size(), 1u);
    EXPECT_EQ(_updates, 2);
    // The event still announces its reward, as it was carried through to the end.
    EXPECT_EQ(_rewards.size(), 1u);
}

TEST_F(InventoryStoreTest, AChangeThatFailsPartWayAnnouncesWhatWasApplied) {
    BeginSession();
    // The second item has no descriptor. The exception reaches whoever raised the signal, and the
    // items after it are not tried.
    EXPECT_THROW(DispatchChange("change_fails_part_way"), MissingDescriptorException);
    // The first item was applied before the failure and is not taken back: 3 and 1 make 4. The bow
    // came third and stays at 3.
    EXPECT_EQ(EmoteCount("emote-dance", false), 4);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    // The update is raised although the call throws. Without it, listeners would keep showing 3
    // dances.
    EXPECT_EQ(_updates, 2);
    // The reward comes after all the items, so a failed change does not announce one.
    EXPECT_TRUE(_rewards.empty());
}

TEST_F(InventoryStoreTest, AddItemsThatFailPartWayAnnounceWhatWasApplied) {
    BeginSession();
    const auto rewards = test::RewardsOf("change_fails_part_way");
    // Adding a list directly keeps the same rule as a change event: earlier items stay, later ones
    // are not reached.
    EXPECT_THROW(_inventory->AddItems(rewards), MissingDescriptorException);
    EXPECT_EQ(EmoteCount("emote-dance", false), 4);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
    EXPECT_EQ(_updates, 2);
    // Failing at the first item applied nothing, so nothing is announced.
    EXPECT_THROW(_inventory->AddItems(std::span(rewards).subspan(1)), MissingDescriptorException);
    EXPECT_EQ(_updates, 2);
    EXPECT_EQ(EmoteCount("emote-bow", true), 3);
}

TEST_F(InventoryStoreTest, CountsAvailabilityAndStars) {
    BeginSession();
    const auto rewards = test::RewardsOf("change_fails_part_way");
    const GameItem unknown = rewards[1];  // emote-unheard
    // Asking about an item without a descriptor answers 0 and does not throw, unlike adding it.
    EXPECT_EQ(_inventory->GetItemCount(unknown), 0);
    EXPECT_FALSE(_inventory->HasItem(unknown));
    // No dance is in use yet, so all 3 are available.
    EXPECT_EQ(_inventory->GetAvailableItemCount(rewards[0]), 3);
    EXPECT_TRUE(_inventory->HasAvailableItemCount(rewards[0], 3));
    EXPECT_FALSE(_inventory->HasAvailableItemCount(rewards[0], 4));
    // Available means held less in use: 3 less 2 leaves 1, while the plain count stays 3.
    _inventory->Items().at(rewards[0].Key())->SetInUseCount(2);
    EXPECT_EQ(_inventory->GetAvailableItemCount(rewards[0]), 1);
    EXPECT_EQ(_inventory->GetItemCount(rewards[0]), 3);
    EXPECT_TRUE(_inventory->IsItemStarred(rewards[0]));
    EXPECT_FALSE(_inventory->IsItemStarred(rewards[2]));
}

TEST_F(InventoryStoreTest, TheEventWalletSetsLuckyTokensSilently) {
    BeginSession();
    struct Case {
        std::shared_ptr<EventWallet> wallet;
        int32_t expected;
    };
    // The second wallet is above the largest count and is cut to it. The missing wallet comes
    // last, so it has to bring the balance down from there to 0.
    const Case cases[] = {
        {std::make_shared<EventWallet>(12), 12},
        {std::make_shared<EventWallet>(int64_t{5'000'000'000}), kMax},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        Signal<>::Dispatch(EventWalletUpdated{c.wallet});
        EXPECT_EQ(Balance(CurrencyType::LuckyTokens), c.expected);
    }
    // Three wallets went through without an update, so code that shows lucky tokens cannot rely on
    // that signal for them.
    EXPECT_EQ(_updates, 1);
}

TEST_F(InventoryStoreTest, AnUnloadedInventoryHearsNoMore) {
    BeginSession();
    // From here the signals must no longer reach the inventory, though the object is still alive
    // and readable.
    _inventory->Unbind();
    DispatchChange("change_dance_minus2");
    // A logout would empty a bound inventory, so the counts below show that it was not heard.
    EndSession(true);
    EXPECT_EQ(EmoteCount("emote-dance", false), 3);
    EXPECT_EQ(Balance(CurrencyType::Bubbles), 120);
    // Destroying it here, after Unbind, also runs the destructor on an inventory that is already
    // unbound.
    _inventory.reset();
}

}  // namespace
}  // namespace ql
