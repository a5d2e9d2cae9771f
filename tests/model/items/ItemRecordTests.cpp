/*
 * Checks item records in both directions. The writer tests serialise a GameItemRecord and let the
 * flatc program turn the bytes into JSON, which is then compared field by field. The read tests
 * build small buffers with the generated code, verify them and hand their tables to ItemRecords,
 * which must return the nested table or throw ProtocolException when it is absent. The last two
 * cover descriptors carried as a buffer within a buffer and the id lookup for the members of the
 * descriptor union. Tables point into the buffer they were read from, so each builder or entry
 * stays in scope while its tables are used.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "model/items/CurrencyCost.h"
#include "model/items/ItemRecords.h"
#include "protocol/Models_generated.h"
#include "protocol/ProtocolException.h"
#include "tests/support/TempDirectory.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

// Decoded by flatc itself, so the test does not read our writer's output
// through our own readers.
nlohmann::json DecodeWithFlatc(const flatbuffers::FlatBufferBuilder& builder, const std::string& rootType) {
    // Holds both flatc's input and its output, so it has to last until the JSON has been parsed.
    test::TempDirectory dir;
    const auto bin = dir.Path() / "buffer.bin";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before flatc starts. Binary mode keeps newline translation away from them.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
    const std::string schemas = QL_PROTOCOL_SCHEMA_DIR;
    // The raw-binary option accepts a buffer without a file identifier, and strict-json quotes the
    // field names, which the JSON parser needs. The root type is named because the tests decode a
    // table of their choice, and the double dash separates the schema from the binary data.
    const std::string command = std::string(QL_FLATC) + " --json --strict-json --raw-binary -I " + schemas +
                                " --root-type " + rootType + " -o " + dir.Path().string() + " " + schemas +
                                "/Models.fbs -- " + bin.string();
    // The exception carries the whole command, so a failed decoding can be repeated by hand.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("flatc could not decode: " + command);
    // flatc names its output after the input, so buffer.bin becomes buffer.json.
    std::ifstream in(dir.Path() / "buffer.json");
    return nlohmann::json::parse(in);
}

// An item with metadata and full shop attributes. No expiry is set, so a test that needs one adds
// it.
GameItemRecord Hat() {
    GameItemRecord item;
    item.Id = "hat";
    item.Type = fbs::item::GameItemType::Clothing;
    item.Amount = 2;
    item.Text = "A hat";
    item.AccountBound = true;
    // The first part is absent while the template part is present but empty. The writer has to
    // keep that difference.
    item.Metadata = ItemMetaData(std::nullopt, NFITemplateMetadata{}, NFIItemMetadata{"stack", 4});
    item.Descriptor =
        DescriptorMetadata("hat", "Hat",
                           std::make_shared<const ShopAttributes>(
                               std::make_shared<const CurrencyCost>(fbs::item::CurrencyType::Gold, 30),
                               nullptr, false, true, std::vector<ColorTag>{ColorTag::Red}, ItemRarity::Rare));
    return item;
}

TEST(GameItemWriter, SendsDescriptorMetadataInPlaceOfTheDescriptor) {
    // One reading of the clock serves both the expiry and the serialisation, so the time left is
    // exact and does not depend on how fast the test runs.
    const auto now = std::chrono::system_clock::now();
    GameItemRecord item = Hat();
    // Expired 10.7 seconds ago. Cutting towards zero gives -10, where rounding down would give
    // -11.
    item.ExpiresAt = now - 10700ms;
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(item.Serialize(builder, now, 0));
    const nlohmann::json json = DecodeWithFlatc(builder, "fbs.item.GameItem");

    // A scalar equal to its schema default is normally not stored, and flatc then leaves it out of
    // the JSON. The fallback passed to value() covers such a field.
    EXPECT_EQ(json.value("id", ""), "hat");
    EXPECT_EQ(json.value("type", ""), "Clothing");
    EXPECT_EQ(json.value("amount", 0), 2);
    EXPECT_EQ(json.value("expires_in", 0), -10) << "cut towards zero";
    // A flag of its own is needed because expires_in is also 0 for an item that never expires.
    EXPECT_EQ(json.value("has_expiration", false), true);
    EXPECT_EQ(json.value("account_bound", false), true);
    EXPECT_FALSE(json.contains("world_id"));
    // The descriptor union must be empty in both halves, its tag and its value. An absent tag
    // counts as NONE.
    EXPECT_EQ(json.value("descriptor_type", "NONE"), "NONE");
    EXPECT_FALSE(json.contains("descriptor"));
    EXPECT_FALSE(json.contains("dependencies"));
    EXPECT_FALSE(json.contains("pet_info"));
    // Must hold before the lookups below, because operator[] on a const JSON object requires the
    // key to exist.
    ASSERT_TRUE(json.contains("descriptor_metadata"));
    const auto& metadata = json["descriptor_metadata"];
    EXPECT_EQ(metadata.value("name", ""), "Hat");
    EXPECT_EQ(metadata["shop_attributes"]["cost"].value("amount", 0), 30);
    EXPECT_EQ(metadata["shop_attributes"]["cost"].value("type", ""), "Gold");
    EXPECT_EQ(metadata["shop_attributes"].value("rarity", ""), "Rare");
    EXPECT_EQ(metadata["shop_attributes"]["color_tags"], nlohmann::json::array({"Red"}));
    EXPECT_FALSE(metadata["shop_attributes"].contains("tradable_at"));
    EXPECT_EQ(json["metadata"]["nfi_metadata"].value("stack_id", ""), "stack");
    EXPECT_EQ(json["metadata"]["nfi_metadata"].value("item_number", 0), 4);
    // The empty template part is still written as a table, so a reader can tell it from an absent
    // one.
    EXPECT_TRUE(json["metadata"].contains("nfi_template_metadata"));
}

TEST(GameItemWriter, AnItemWithoutExpiryAndWithoutAttributes) {
    GameItemRecord item;
    item.Id = "";
    item.Type = fbs::item::GameItemType::Gold;
    item.Amount = 100;
    flatbuffers::FlatBufferBuilder builder;
    // Neither an expiry, metadata nor a descriptor has been set. The first two must leave no
    // trace, while descriptor metadata is sent all the same.
    builder.Finish(item.Serialize(builder, std::chrono::system_clock::now(), 0));
    const nlohmann::json json = DecodeWithFlatc(builder, "fbs.item.GameItem");
    EXPECT_EQ(json.value("expires_in", 0), 0);
    EXPECT_EQ(json.value("has_expiration", false), false);
    EXPECT_FALSE(json.contains("metadata"));
    // The unknown attributes stand in: no cost, rarity None.
    ASSERT_TRUE(json.contains("descriptor_metadata"));
    EXPECT_TRUE(json["descriptor_metadata"].contains("shop_attributes"));
    EXPECT_FALSE(json["descriptor_metadata"]["shop_attributes"].contains("cost"));

    // An expiry far off is held at the field's limit, not wrapped.
    item.ExpiresAt = std::chrono::system_clock::now() + std::chrono::hours(24 * 365 * 100);
    // A finished builder cannot take another root, so the second serialisation gets its own.
    flatbuffers::FlatBufferBuilder far;
    far.Finish(item.Serialize(far, std::chrono::system_clock::now(), 0));
    EXPECT_EQ(flatbuffers::GetRoot<fbs::item::GameItem>(far.GetBufferPointer())->expires_in(), INT32_MAX);
}

// Verifies the finished buffer and returns its root. The reference points into the builder's
// memory, so the builder must outlive it and stay unchanged. The null argument skips the file
// identifier check. A failed verification is recorded as a test failure and does not end the
// calling test.
template <class T>
const T& Verified(const flatbuffers::FlatBufferBuilder& builder) {
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr));
    return *flatbuffers::GetRoot<T>(builder.GetBufferPointer());
}

TEST(ItemRecordReads, APrizeWithoutItsItemIsRefused) {
    flatbuffers::FlatBufferBuilder builder;
    // An offset of 0 leaves the item field out of the table, while the probability of 30 is
    // present.
    builder.Finish(fbs::item::CreateGameItemProbability(builder, 0, 30));
    const auto& bare = Verified<fbs::item::GameItemProbability>(builder);
    EXPECT_EQ(bare.denominator(), 100u) << "an absent denominator counts out of 100";
    EXPECT_THROW(ItemRecords::PrizeOf(bare), ProtocolException);

    // Child objects come first: the id string, then the item, then the probability. FlatBuffers
    // does not allow a string or table to be started while another table is open.
    flatbuffers::FlatBufferBuilder full;
    const auto id = full.CreateString("prize");
    fbs::item::GameItemBuilder prize(full);
    prize.add_id(id);
    const auto item = prize.Finish();
    // Only the item is added here, so the probability must read as 0 and the denominator as its
    // default of 100.
    fbs::item::GameItemProbabilityBuilder probability(full);
    probability.add_item(item);
    full.Finish(probability.Finish());
    const auto& read = Verified<fbs::item::GameItemProbability>(full);
    EXPECT_EQ(ItemRecords::PrizeOf(read).id()->str(), "prize");
    EXPECT_EQ(read.probability(), 0u);
    EXPECT_EQ(read.denominator(), 100u);
}

TEST(ItemRecordReads, AContainerItemWithoutItsContainerIsRefused) {
    flatbuffers::FlatBufferBuilder builder;
    // The first 0 leaves the container out, and that alone must be refused.
    builder.Finish(fbs::container::CreateContainerItem(builder, 0, 0, 3));
    EXPECT_THROW(ItemRecords::ContainerOf(Verified<fbs::container::ContainerItem>(builder)),
                 ProtocolException);

    flatbuffers::FlatBufferBuilder full;
    // Only the id is given, so the type read back below is the schema's default.
    const auto container = fbs::container::CreateContainerDirect(full, "egg");
    full.Finish(fbs::container::CreateContainerItem(full, container, 0, 3));
    const auto& read = ItemRecords::ContainerOf(Verified<fbs::container::ContainerItem>(full));
    EXPECT_EQ(read.id()->str(), "egg");
    EXPECT_EQ(read.type(), fbs::container::ContainerType::Default);
}

TEST(ItemRecordReads, ACampaignWithoutItsRewardTrackIsRefused) {
    flatbuffers::FlatBufferBuilder builder;
    // Only the first two strings are given, so the reward track at the end of the parameter list
    // stays absent.
    builder.Finish(fbs::mission::CreateCampaignV2Direct(builder, "run", "campaign"));
    EXPECT_THROW(ItemRecords::RewardsOf(Verified<fbs::mission::CampaignV2>(builder)), ProtocolException);

    flatbuffers::FlatBufferBuilder full;
    // Created before the campaign that refers to it, as a nested table must be complete before its
    // parent is started.
    const auto rewards = fbs::mission::CreateCampaignRewardsDirect(full, "track");
    full.Finish(
        fbs::mission::CreateCampaignV2Direct(full, "run", "campaign", nullptr, nullptr, 7, 0, 0, rewards));
    EXPECT_EQ(ItemRecords::RewardsOf(Verified<fbs::mission::CampaignV2>(full)).id()->str(), "track");
}

// An inventory entry: a descriptor buffer inside a byte vector.
flatbuffers::DetachedBuffer Entry(const std::vector<uint8_t>& content, bool withContent = true) {
    flatbuffers::FlatBufferBuilder builder;
    const auto bytes = withContent ? builder.CreateVector(content) : 0;
    builder.Finish(fbs::misc::CreateUBytes(builder, bytes));
    return builder.Release();
}

TEST(ItemRecordReads, NestedDescriptorsAreVerifiedBeforeTheyAreRead) {
    flatbuffers::FlatBufferBuilder inner;
    const auto emote = fbs::emote::CreateEmoteDescriptorDirect(inner, "wave");
    inner.Finish(fbs::item::CreateGameItemDescriptor(
        inner, fbs::item::GameItemDescriptorType::emote_EmoteDescriptor, emote.Union()));
    // Copied out of the builder so that the same bytes can be wrapped in an entry and, further
    // down, damaged on purpose.
    const std::vector<uint8_t> good(inner.GetBufferPointer(), inner.GetBufferPointer() + inner.GetSize());

    // Owns the bytes that the table pointer below refers to, so it needs a name and must stay in
    // scope.
    const auto entry = Entry(good);
    const auto* ubytes = flatbuffers::GetRoot<fbs::misc::UBytes>(entry.data());
    const auto descriptor = ItemRecords::OpenDescriptor(*ubytes);
    EXPECT_EQ(ItemRecords::DescriptorId(descriptor->descriptor_type(), descriptor->descriptor()), "wave");

    // A root offset pointing far outside the bytes.
    std::vector<uint8_t> bad = good;
    // A buffer starts with its root offset, lowest byte first. F0 FF makes the low half 0xFFF0, or
    // 65520, well past the end of this small buffer. The outer entry stays well formed, so the
    // refusal has to come from checking the inner bytes.
    bad[0] = 0xF0;
    bad[1] = 0xFF;
    const auto badEntry = Entry(bad);
    EXPECT_THROW(ItemRecords::OpenDescriptor(*flatbuffers::GetRoot<fbs::misc::UBytes>(badEntry.data())),
                 ProtocolException);
    // A missing bytes field must end in the same exception, not in a null pointer being read.
    const auto emptyEntry = Entry({}, false);
    EXPECT_THROW(ItemRecords::OpenDescriptor(*flatbuffers::GetRoot<fbs::misc::UBytes>(emptyEntry.data())),
                 ProtocolException);
}

TEST(ItemRecordReads, DescriptorIdsOfEveryUnionMember) {
    using T = fbs::item::GameItemDescriptorType;
    flatbuffers::FlatBufferBuilder builder;
    // A union value is stored as an untyped offset, and only the tag tells which table lies behind
    // it, so the two must be kept together.
    struct Member {
        T tag;
        flatbuffers::Offset<void> value;
    };
    // All tables are built in the one builder, because an offset has a meaning only within its own
    // buffer. Their order is the order of the ids expected below.
    const std::vector<Member> members{
        {T::profileBackground_ProfileBackground,
         fbs::profileBackground::CreateProfileBackgroundDirect(builder, "background").Union()},
        {T::container_Container, fbs::container::CreateContainerDirect(builder, "container").Union()},
        {T::clothing_ClothingDescriptor,
         fbs::clothing::CreateClothingDescriptorDirect(builder, "clothing").Union()},
        {T::furniture_FurnitureDescriptor,
         fbs::furniture::CreateFurnitureDescriptorDirect(builder, "furniture").Union()},
        {T::emote_EmoteDescriptor, fbs::emote::CreateEmoteDescriptorDirect(builder, "emote").Union()},
        {T::item_CustomCurrencyDescriptor,
         fbs::item::CreateCustomCurrencyDescriptorDirect(builder, "currency").Union()},
        {T::character_CharacterDescriptor,
         fbs::character::CreateCharacterDescriptorDirect(builder, "character").Union()},
        {T::event_Collectible, fbs::events::CreateCollectibleDirect(builder, "collectible").Union()},
    };
    std::vector<flatbuffers::Offset<fbs::item::GameItemDescriptorDepencency>> dependencies;
    for (const Member& member : members)
        dependencies.push_back(
            fbs::item::CreateGameItemDescriptorDepencency(builder, member.tag, member.value));
    // A tag this client does not know, with a table behind it.
    dependencies.push_back(fbs::item::CreateGameItemDescriptorDepencency(
        builder, static_cast<T>(9), fbs::emote::CreateEmoteDescriptorDirect(builder, "future").Union()));
    builder.Finish(fbs::item::CreateGameItemDescriptorDirect(builder, T::NONE, 0, &dependencies));
    const auto& read = Verified<fbs::item::GameItemDescriptor>(builder);

    // The root's own descriptor is NONE with no value, which gives no id and no exception.
    EXPECT_EQ(ItemRecords::DescriptorId(read.descriptor_type(), read.descriptor()), std::nullopt);
    const std::vector<const char*> ids{"background", "container", "clothing",  "furniture",
                                       "emote",      "currency",  "character", "collectible"};
    // Eight known dependencies and the unknown one make nine. The test stops on another size,
    // since the reads below go by index.
    ASSERT_EQ(read.dependencies()->size(), ids.size() + 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto* dependency = read.dependencies()->Get(static_cast<flatbuffers::uoffset_t>(i));
        EXPECT_EQ(ItemRecords::DescriptorId(dependency->descriptor_type(), dependency->descriptor()), ids[i]);
    }
    const auto* future = read.dependencies()->Get(static_cast<flatbuffers::uoffset_t>(ids.size()));
    EXPECT_EQ(ItemRecords::DescriptorId(future->descriptor_type(), future->descriptor()), std::nullopt);
}

}  // namespace
}  // namespace ql
