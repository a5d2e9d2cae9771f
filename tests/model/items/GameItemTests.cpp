// Game items read from and written to the wire, their keys and their
// conversion to inventory items.

#include <gtest/gtest.h>

#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/localization/BuiltInLocalization.h"
#include "app/localization/LocalizationManager.h"
#include "base/Exceptions.h"
#include "base/Task.h"
#include "core/Log.h"
#include "engine/ScriptableObject.h"
#include "model/items/ClothingDescriptor.h"
#include "model/items/DescriptorManager.h"
#include "model/items/EmoteDescriptor.h"
#include "model/items/EmoteItem.h"
#include "model/items/GameItem.h"
#include "model/items/ItemKey.h"
#include "model/items/ShopAttributes.h"
#include "protocol/Models_generated.h"
#include "tests/model/items/DescriptorFixtures.h"

namespace ql {
namespace {

using fbs::item::GameItemType;

// An id of nullopt leaves the field out of the table altogether, which is not the same as writing
// a string. The defaults let a case name just its type and id.
struct Record {
    GameItemType type;
    std::optional<std::string> id;
    bool accountBound = false;
    std::string text;
    // A clothing descriptor the record carries in its union, of this rarity.
    std::optional<fbs::item::ItemRarity> carried;
};

// A wire record, built as the server writes it.
class RecordBuffer {
public:
    // FlatBuffers cannot create a string or table while another table is under construction. The
    // id, the text and the carried descriptor are therefore finished first, and the game item's
    // table is opened last and only takes their offsets.
    explicit RecordBuffer(const Record& record) {
        const auto id =
            record.id ? _builder.CreateString(*record.id) : flatbuffers::Offset<flatbuffers::String>();
        const auto text = _builder.CreateString(record.text);
        flatbuffers::Offset<fbs::clothing::ClothingDescriptor> carried;
        // The carried descriptor is written under the record's own id, so a record with a carried
        // rarity must also have an id.
        if (record.carried) {
            const auto shop = fbs::item::CreateShopAttributes(_builder, 0, 0, *record.carried);
            carried = fbs::clothing::CreateClothingDescriptorDirect(
                _builder, record.id->c_str(), "Carried name", fbs::clothing::ClothingType::Hat, 0, nullptr,
                nullptr, shop);
        }
        fbs::item::GameItemBuilder table(_builder);
        // A union takes two fields on the wire, the type tag and the offset. The reader needs the
        // tag to know which table the offset leads to, so both are set together.
        if (record.carried) {
            table.add_descriptor_type(fbs::item::GameItemDescriptorType::clothing_ClothingDescriptor);
            table.add_descriptor(carried.Union());
        }
        // With the field not added, the reader gets a null pointer for the id rather than a
        // string.
        if (record.id)
            table.add_id(id);
        table.add_type(record.type);
        // Every record holds this amount, and the counts and the "x3" names expected below depend
        // on it.
        table.add_amount(3);
        table.add_text(text);
        table.add_account_bound(record.accountBound);
        _builder.Finish(table.Finish());
    }
    // The reference points into the builder's own memory, so it is good only as long as this
    // RecordBuffer lives. Keep the buffer in a named variable while its root is being read.
    const fbs::item::GameItem& Root() const {
        return *flatbuffers::GetRoot<fbs::item::GameItem>(_builder.GetBufferPointer());
    }

private:
    flatbuffers::FlatBufferBuilder _builder;
};

// Fixture that has the modules bound and a session begun before a test body runs. The base class's
// SetUp goes first. If binding fails, the fatal assertion leaves SetUp before the session begins,
// and GoogleTest skips the test body.
class GameItemTest : public test::DescriptorTest {
protected:
    void SetUp() override {
        DescriptorTest::SetUp();
        ASSERT_TRUE(BindModules());
        BeginSession();
    }
};

TEST_F(GameItemTest, CurrenciesReadUnderTheirNameAndOnlyCustomOnesKeepTheirBinding) {
    struct Case {
        Record record;
        std::string id;
        bool accountBound;
    };
    // Gold sent with id "x" and no binding reads as id "Gold" and bound, so both wire values are
    // overridden. CustomCurrency "c1" keeps its id and whichever flag was sent. Clothing, which is
    // no currency, keeps its flag too, and without an id reads as an empty one.
    const std::vector<Case> cases = {
        {{GameItemType::Gold, "x", false}, "Gold", true},
        {{GameItemType::LuckyTokens, "", false}, "LuckyTokens", true},
        {{GameItemType::CustomCurrency, "c1", false}, "c1", false},
        {{GameItemType::CustomCurrency, "c1", true}, "c1", true},
        {{GameItemType::Clothing, std::nullopt, true}, "", true},
        {{GameItemType::Clothing, "shirt", false}, "shirt", false},
    };
    for (const auto& c : cases) {
        const RecordBuffer buffer(c.record);
        const GameItem item(buffer.Root(), false);
        EXPECT_EQ(item.Id, c.id) << GameItemTypeExtensions::Name(c.record.type);
        EXPECT_EQ(item.IsAccountBound, c.accountBound) << c.id;
        EXPECT_EQ(item.Amount, 3);
    }
}

TEST_F(GameItemTest, ACachedDescriptorsNameAndRarityReplaceTheRecords) {
    const auto crown = std::make_shared<const ClothingDescriptor>(
        "crown", "Crown", fbs::clothing::ClothingType::Hat, std::nullopt, false, std::nullopt, std::nullopt);
    // The cache must be filled before the item is built from its record, because the name checked
    // below replaces the sent text.
    _manager->Prepopulate({crown});
    const RecordBuffer clothing({GameItemType::Clothing, "crown", false, "old text"});
    const GameItem item(clothing.Root(), true);
    EXPECT_EQ(item.Text, "Crown");
    // Shared pointers compare by address, so this asks for the very object that was cached, not an
    // equal one.
    EXPECT_EQ(item.Descriptor(), crown);
    EXPECT_TRUE(item.IsWon);

    // A descriptor the record carries is cached first, and its rarity taken.
    const RecordBuffer carrying(
        {GameItemType::Clothing, "tiara", false, "old text", fbs::item::ItemRarity::Rare});
    // Nothing was prepopulated for "tiara". Its name and rarity can only come from the descriptor
    // inside the record, and the last check shows that it can be looked up afterwards.
    const GameItem carried(carrying.Root(), false);
    EXPECT_EQ(carried.Text, "Carried name");
    EXPECT_EQ(carried.Rarity, ItemRarity::Rare);
    ASSERT_NE(carried.Descriptor(), nullptr);

    // A currency never takes a descriptor's name.
    const RecordBuffer gold({GameItemType::Gold, "Gold", false, "Gold coins"});
    EXPECT_EQ(GameItem(gold.Root(), false).Text, "Gold coins");
    // Without a cached descriptor the record's text and rarity None stay.
    const RecordBuffer unknown({GameItemType::Clothing, "nowhere", false, "As sent"});
    const GameItem plain(unknown.Root(), false);
    EXPECT_EQ(plain.Text, "As sent");
    EXPECT_EQ(plain.Rarity, ItemRarity::None);
    EXPECT_FALSE(plain.IsTradable());
}

TEST_F(GameItemTest, KeysCompareAllFourFieldsAndReadAsText) {
    const RecordBuffer gold({GameItemType::Gold, "x", false});
    const GameItem goldItem(gold.Root(), false);
    // A built-in currency reads as "@" and its name, while the custom one below shows its plain
    // id. Other keys show the id, then a dash and the fourth field if there is one, then the type
    // in brackets: "pet_a" with "s1" gives "pet_a-s1 (Pet)".
    EXPECT_EQ(goldItem.Key().ToString(), "@Gold (Currency)");
    EXPECT_EQ(goldItem.Key(), ItemKey(fbs::item::CurrencyType::Gold, std::nullopt));
    EXPECT_EQ(ItemKey(ItemType::Pet, "pet_a", false, "s1").ToString(), "pet_a-s1 (Pet)");
    EXPECT_EQ(ItemKey(fbs::item::CurrencyType::CustomCurrency, "c1").ToString(), "c1 (Currency)");

    const ItemKey shirt(ItemType::Clothing, "shirt", false, std::nullopt);
    EXPECT_EQ(shirt, ItemKey(ItemType::Clothing, "shirt", false, ""));
    // Keys that compare equal must hash alike, or a hash container would hold the same item twice.
    // The pair found equal above is therefore hashed as well.
    EXPECT_EQ(shirt.Hash(), ItemKey(ItemType::Clothing, "shirt", false, "").Hash());
    EXPECT_NE(shirt, ItemKey(ItemType::Clothing, "shirt", true, std::nullopt));
    // A key without a type, or without an id in the next line, is a key of its own and does not
    // match one that has it.
    EXPECT_NE(shirt, ItemKey(std::nullopt, "shirt", false, std::nullopt));
    EXPECT_NE(shirt, ItemKey(ItemType::Clothing, std::nullopt, false, std::nullopt));
}

TEST_F(GameItemTest, AKeyReadOnceStaysWhenTheTypeChanges) {
    const RecordBuffer shirt({GameItemType::Clothing, "shirt", false});
    GameItem item(shirt.Root(), false);
    // This first call fixes the key, so it has to come before the type changes. The result is kept
    // as a copy, so that the later comparison is not between the item's key and itself.
    const ItemKey before = item.Key();
    item.Type = GameItemType::Emote;
    EXPECT_EQ(item.Key(), before);
    // A copy computes its own.
    const GameItem copy = GameItem::WithAmount(item, 9);
    EXPECT_EQ(copy.Key().Type(), std::optional<ItemType>(ItemType::Emote));
}

TEST_F(GameItemTest, KindsWithoutAnItemClassRefuseTheConversion) {
    const RecordBuffer trophy({GameItemType::Trophy, "cup", false});
    const GameItem item(trophy.Root(), false);
    try {
        // FAIL returns from the test if nothing was thrown. An exception of another class passes
        // the handler by and is reported by GoogleTest as a failure.
        item.ToItem(true);
        FAIL() << "no error";
    } catch (const base::NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "GameItemType of 'Trophy' cannot be converted to an Item");
    }

    const RecordBuffer gold({GameItemType::Gold, "Gold", false});
    const auto currency = GameItem(gold.Root(), false).ToItem(true);
    EXPECT_EQ(currency->Type(), ItemType::Currency);
    EXPECT_EQ(currency->Count(), 3);
}

TEST_F(GameItemTest, AnEmoteGameItemBecomesAnEmoteItemOfItsDescriptor) {
    const auto dance = std::make_shared<const EmoteDescriptor>("dance", false);
    _manager->Prepopulate({dance});
    const RecordBuffer record({GameItemType::Emote, "dance", true});
    const GameItem item(record.Root(), false);
    // The cast gives null if the conversion made some other item class, so the assertion after it
    // has to stop the test before the pointer is used.
    const auto emote = std::dynamic_pointer_cast<EmoteItem>(item.ToItem(false));
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->TypedDescriptor(), dance);
    EXPECT_EQ(emote->Count(), 3);
    EXPECT_TRUE(emote->IsAccountBound());
    // The argument given to ToItem comes back here: false made an item that is not in the remote
    // inventory.
    EXPECT_FALSE(emote->IsInRemoteInventory());

    // A descriptor of another kind under the id refuses.
    _manager->Prepopulate({std::make_shared<const ClothingDescriptor>(
        "dance", "Dance shoes", fbs::clothing::ClothingType::Shoes, std::nullopt, false, std::nullopt,
        std::nullopt)});
    // The game item is the one built before the cache changed. The conversion therefore checks the
    // descriptor held under the id at the time of the call.
    EXPECT_THROW(item.ToItem(false), base::InvalidOperationException);
}

// What the client writes, decoded by flatc rather than by our own reader.
TEST_F(GameItemTest, TheWrittenRecordDecodesWithDescriptorMetadataAndNoUnion) {
    const RecordBuffer record({GameItemType::Clothing, "shirt", false, "Shirt"});
    GameItem item(record.Root(), false);
    item.HasExpiration = true;
    // Expired 10.7 seconds ago must be written as -10, cut towards zero, where rounding down would
    // give -11. The 700 ms also leave about 300 ms for the test to reach Serialize before the
    // value would turn to -11.
    item.Expiration = std::chrono::system_clock::now() - std::chrono::milliseconds(10700);
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(item.Serialize(builder));

    const test::TempDirectory dir;
    const auto bin = dir.Path() / "item.bin";
    {
        // The inner scope closes the stream, and so flushes the file, before flatc opens it.
        std::ofstream out(bin, std::ios::binary);
        out.write(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
    }
    // The buffer is finished without a file identifier, hence --raw-binary and the explicit root
    // type. Strict JSON puts field names in quotes, which the searches below rely on. The "--"
    // separates the schema from the binary to decode.
    const std::string command = std::string(QL_FLATC) +
                                " --json --raw-binary --strict-json --root-type fbs.item.GameItem -I " +
                                QL_PROTOCOL_SCHEMA_DIR + " -o " + dir.Path().string() + " " +
                                QL_PROTOCOL_SCHEMA_DIR + "/Models.fbs -- " + bin.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir.Path() / "item.json");
    const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    EXPECT_NE(json.find("\"expires_in\": -10"), std::string::npos) << json;
    EXPECT_NE(json.find("\"has_expiration\": true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"descriptor_metadata\""), std::string::npos) << json;
    // By default flatc prints just the fields that are present in the table, so a name missing
    // from the JSON means the client did not write that field.
    EXPECT_EQ(json.find("world_id"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"descriptor_type\""), std::string::npos) << json;
    EXPECT_EQ(json.find("dependencies"), std::string::npos) << json;
}

TEST_F(GameItemTest, NamesComeFromTheTextTheDescriptorOrTheKindsKeyWithTheAmountInTheKindsForm) {
    // The database and the language are set through static calls and outlive this test, so both
    // are put back at the end. They are set before the manager is bound.
    LocalizationManager::SetDatabase(BuiltInLocalization::CreateDatabase());
    Settings::SetLanguage("en");
    const auto localization = engine::ScriptableObject::CreateInstance<LocalizationManager>();
    localization->BindAsync(nullptr).Result();
    _manager->Prepopulate(
        {std::make_shared<const ClothingDescriptor>("crown", "Crown", fbs::clothing::ClothingType::Hat,
                                                    std::nullopt, false, std::nullopt, std::nullopt)});
    std::mutex mutex;
    std::vector<std::string> warnings;
    Log::LogAddedHandler onLog([&](LogLevel level, const std::string& line) {
        // Levels that compare above Warning are skipped. Warnings and whatever ranks below them in
        // the enum are collected, so the final comparison also fails on an unexpected line of
        // those levels.
        if (level > LogLevel::Warning)
            return;
        std::lock_guard lock(mutex);
        warnings.push_back(line);
    });
    // The handler refers to the local mutex and list, so it must be removed before they go out of
    // scope.
    Log::LogAdded.Add(onLog);

    // Every record holds 3.
    const struct {
        Record record;
        std::string name;
        std::string withAmount;
    } cases[] = {
        {{GameItemType::Gold, "Gold"}, "Gold", "3 gold"},
        {{GameItemType::Clothing, "crown"}, "Crown", "Crown x3"},
        {{GameItemType::Energy, "Energy", false, "Power"}, "Power", "Power x3"},
        {{GameItemType::GiftPack, "diamond"}, "Crew gift DIAMOND", "3 \u00d7 crew gift DIAMOND"},
        {{GameItemType::EventTicket, "ticket"}, "Tickets", "3 tickets"},
        // A custom currency names itself by its descriptor alone, which is
        // not cached here.
        {{GameItemType::CustomCurrency, "shells", false, "Shells"}, "Shells", "3 "},
        {{GameItemType::Energy, "Energy"}, "", " x3"},
    };
    // Each item is asked for its name twice, without and with the amount. For "crown" the record
    // has no text, so the cached descriptor supplies "Crown", and the amount of 3 turns it into
    // "Crown x3".
    for (const auto& c : cases) {
        const RecordBuffer buffer(c.record);
        const GameItem item(buffer.Root(), false);
        EXPECT_EQ(item.DisplayName(false), c.name) << *c.record.id;
        EXPECT_EQ(item.DisplayName(true), c.withAmount) << *c.record.id;
    }
    Log::LogAdded.Remove(onLog);
    localization->Unbind();
    LocalizationManager::SetDatabase(nullptr);
    Settings::SetLanguage(std::nullopt);

    // Only the nameless energy has no name, once for each way of asking.
    EXPECT_EQ(warnings, (std::vector<std::string>(2, "No name found for item: Energy - Energy")));
}

}  // namespace
}  // namespace ql
