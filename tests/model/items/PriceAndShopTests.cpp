/*
 * Checks prices, shop attributes, descriptor metadata and rarities, largely by writing them to a
 * flatbuffer and reading them back. A helper finishes and verifies each buffer before a model is
 * built from its root table. Much of the attention goes to what is missing: an absent field, an
 * absent table and null attributes each lead to a different value. The rarity tests cover masks,
 * names, colours and the exceptions for values outside the enum.
 */
#include <gtest/gtest.h>

#include "app/constants/Constants.h"
#include "app/localization/LocalizedString.h"
#include "base/Exceptions.h"
#include "engine/math/Color.h"
#include "model/items/CurrencyCost.h"
#include "model/items/ItemRarity.h"
#include "model/items/ShopAttributes.h"
#include "protocol/FlatBufferCheckException.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using C = fbs::item::CurrencyType;

// The reference points into the builder's buffer, so the builder has to stay alive and untouched
// while it is used; writing more could move the buffer. A second table therefore gets a builder of
// its own. A failed verification is recorded but does not stop the test. The nullptr means no file
// identifier is checked.
template <class T>
const T& Finished(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<T> root) {
    builder.Finish(root);
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr));
    return *flatbuffers::GetRoot<T>(builder.GetBufferPointer());
}

TEST(CurrencyCosts, AbsentFieldsAndAbsentTables) {
    flatbuffers::FlatBufferBuilder builder;
    // Finishing the table without adding a field makes each getter return its schema default,
    // which is not the same as having no table.
    fbs::item::CurrencyCostBuilder empty(builder);
    const auto& table = Finished(builder, empty.Finish());
    // On the wire an absent type is Bubbles ...
    EXPECT_EQ(table.type(), C::Bubbles);
    EXPECT_EQ(CurrencyCost(&table).Type(), C::Bubbles);
    EXPECT_EQ(CurrencyCost(&table).Amount(), 0);
    // ... while an absent table is a cost of 0 Gold.
    const CurrencyCost none(nullptr);
    EXPECT_EQ(none.Type(), C::Gold);
    EXPECT_EQ(none.Amount(), 0);
    EXPECT_FALSE(none.CustomCurrencyId());
}

TEST(CurrencyCosts, CurrencyIdsMultiplesAndItemKinds) {
    // The custom id serves as the currency id when there is one. Without it the name of the type
    // is used, even for CustomCurrency.
    EXPECT_EQ(CurrencyCost(C::CustomCurrency, 5, "stars").CurrencyId(), "stars");
    EXPECT_EQ(CurrencyCost(C::Gold, 5).CurrencyId(), "Gold");
    EXPECT_EQ(CurrencyCost(C::CustomCurrency, 5).CurrencyId(), "CustomCurrency");

    // Multiplying gives a new cost, -1 times 3 being -3, and must leave the shared constant at -1,
    // since other code would see the change. The custom id is carried over too.
    const auto tripled = CurrencyCost::MinusOneGold->MultipliedBy(3);
    EXPECT_EQ(tripled->Amount(), -3);
    EXPECT_EQ(tripled->Type(), C::Gold);
    EXPECT_EQ(CurrencyCost::MinusOneGold->Amount(), -1);
    EXPECT_EQ(CurrencyCost(C::CustomCurrency, 2, "stars").MultipliedBy(2)->CustomCurrencyId(), "stars");

    EXPECT_EQ(CurrencyCost(C::Gold, 1).ToGameItemType(), fbs::item::GameItemType::Gold);
    EXPECT_EQ(CurrencyCost(C::CustomCurrency, 1).ToGameItemType(), fbs::item::GameItemType::CustomCurrency);
    // A type with no matching item kind is refused with an exception and not mapped to some
    // default.
    EXPECT_THROW(CurrencyCost(static_cast<C>(11), 1).ToGameItemType(), base::NotImplementedException);
}

TEST(CurrencyCosts, WriteAndReadBack) {
    // The samples cover a negative amount with a custom id and the two values equal to wire
    // defaults, Bubbles and 0. Flatbuffers normally leaves such defaults out, so they have to come
    // back from the schema.
    for (const CurrencyCost& cost : {CurrencyCost(C::CustomCurrency, -4, "stars"),
                                     CurrencyCost(C::Bubbles, 9), CurrencyCost(C::Cash, 0)}) {
        flatbuffers::FlatBufferBuilder builder;
        const auto& table = Finished(builder, cost.Serialize(builder));
        // A cost without a custom id must leave the field absent instead of writing an empty
        // string.
        EXPECT_EQ(table.custom_currency_id() != nullptr, cost.CustomCurrencyId().has_value());
        const CurrencyCost read(&table);
        EXPECT_EQ(read.Type(), cost.Type());
        EXPECT_EQ(read.Amount(), cost.Amount());
        EXPECT_EQ(read.CustomCurrencyId(), cost.CustomCurrencyId());
    }
}

TEST(ShopAttributesTests, ReadFromATable) {
    flatbuffers::FlatBufferBuilder builder;
    // The sell price is created before the table that holds it, because flatbuffer tables cannot
    // be nested while under construction. In the call below, an offset of 0 stands for an absent
    // field.
    const auto sell = fbs::item::CreateCurrencyCost(builder, 3, C::Gold);
    const std::vector<fbs::item::ColorTag> tags{fbs::item::ColorTag::Gray, fbs::item::ColorTag::Red};
    const auto& table =
        Finished(builder, fbs::item::CreateShopAttributesDirect(builder, 0, 5, fbs::item::ItemRarity::Epic,
                                                                sell, 0, false, true, &tags, true, 0));
    const ShopAttributes attributes(table);
    // No cost on the wire still costs something: 0 Gold.
    ASSERT_NE(attributes.Cost(), nullptr);
    EXPECT_EQ(attributes.Cost()->Type(), C::Gold);
    EXPECT_EQ(attributes.Cost()->Amount(), 0);
    ASSERT_NE(attributes.SellPrice(), nullptr);
    EXPECT_EQ(attributes.SellPrice()->Amount(), 3);
    EXPECT_EQ(attributes.Rarity(), ItemRarity::Epic);
    EXPECT_TRUE(attributes.IsTradable());
    EXPECT_TRUE(attributes.Exclude());
    EXPECT_EQ(attributes.ColorTags(), tags);
    // TradableAt 0 is the Unix epoch, which is not the zero time point of the other constructor.
    EXPECT_EQ(attributes.BecomesTradableAt(), Constants::UnixEpoch);

    flatbuffers::FlatBufferBuilder later;
    const auto& dated =
        Finished(later, fbs::item::CreateShopAttributes(later, 0, 0, fbs::item::ItemRarity::None, 0, 0, false,
                                                        false, 0, false, 86400));
    const ShopAttributes tomorrow(dated);
    // A missing sell price stays null, whereas a missing cost is read as 0 Gold; code that uses
    // the sell price has to check it.
    EXPECT_EQ(tomorrow.SellPrice(), nullptr);
    // The time is counted in seconds: 86400 is 24 * 60 * 60, exactly one day after the epoch.
    EXPECT_EQ(tomorrow.BecomesTradableAt(), Constants::UnixEpoch + std::chrono::days(1));
}

TEST(ShopAttributesTests, WriteAndReadBackWithoutTheTradableTime) {
    // Blue is listed twice so that the comparison of colour tags also shows that order and
    // duplicates are kept.
    const ShopAttributes written(
        std::make_shared<const CurrencyCost>(C::Gold, 40),
        std::make_shared<const CurrencyCost>(C::CustomCurrency, 2, "stars"), true, true,
        {fbs::item::ColorTag::Blue, fbs::item::ColorTag::Pink, fbs::item::ColorTag::Blue},
        ItemRarity::Legendary);
    flatbuffers::FlatBufferBuilder builder;
    const auto& table = Finished(builder, written.Serialize(builder));
    // These fields go out at their defaults. The 0 in tradable_at is then read back as the epoch,
    // so a tradable time does not survive writing.
    EXPECT_EQ(table.tradable_at(), 0);
    EXPECT_EQ(table.purchasable_amount(), 0);
    EXPECT_EQ(table.sort_priority(), 0);
    EXPECT_FALSE(table.vip());
    const ShopAttributes read(table);
    EXPECT_EQ(read.Cost()->Amount(), 40);
    EXPECT_EQ(read.SellPrice()->CustomCurrencyId(), "stars");
    EXPECT_EQ(read.Rarity(), ItemRarity::Legendary);
    EXPECT_TRUE(read.IsTradable());
    EXPECT_TRUE(read.Exclude());
    EXPECT_EQ(read.ColorTags(), written.ColorTags());
    EXPECT_EQ(read.BecomesTradableAt(), Constants::UnixEpoch);
}

// Each call makes a new object, so the two pointers differ and one caller's attributes are not
// shared with another's. The cost is null here, unlike attributes read from a table without one.
TEST(ShopAttributesTests, UnknownAttributesAreFreshEachTime) {
    const auto a = ShopAttributes::Unknown();
    const auto b = ShopAttributes::Unknown();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Cost(), nullptr);
    EXPECT_EQ(a->SellPrice(), nullptr);
    EXPECT_EQ(a->Rarity(), ItemRarity::None);
    EXPECT_FALSE(a->IsTradable());
    EXPECT_TRUE(a->ColorTags().empty());
    EXPECT_EQ(a->BecomesTradableAt(), std::chrono::sys_seconds{});
}

// Null attributes still produce a table on the wire, with rarity None and no prices, so the result
// can be read back. The reader would refuse it if the table were absent.
TEST(DescriptorMetadataTests, NullAttributesAreWrittenAsTheUnknownOnes) {
    const DescriptorMetadata metadata("hat", "Hat", nullptr);
    flatbuffers::FlatBufferBuilder builder;
    const auto& table = Finished(builder, metadata.Serialize(builder));
    ASSERT_NE(table.name(), nullptr);
    EXPECT_EQ(table.name()->str(), "Hat");
    ASSERT_NE(table.shop_attributes(), nullptr);
    EXPECT_EQ(table.shop_attributes()->cost(), nullptr);
    EXPECT_EQ(table.shop_attributes()->rarity(), fbs::item::ItemRarity::None);
    EXPECT_FALSE(table.shop_attributes()->tradable());
    const DescriptorMetadata read("hat", table);
    EXPECT_EQ(read.Id(), "hat");
    EXPECT_EQ(read.Name(), "Hat");
    EXPECT_EQ(read.GetShopAttributes()->Rarity(), ItemRarity::None);
}

// Both offsets are 0, so the name and the attributes are absent. The schema allows this and
// verification passes; the refusal comes from the constructor, which needs attributes. Passing the
// verifier is thus no promise that the metadata can be read.
TEST(DescriptorMetadataTests, AServerTableWithoutAttributesVerifiesButIsRefusedWhenRead) {
    flatbuffers::FlatBufferBuilder builder;
    const auto& table = Finished(builder, fbs::item::CreateDescriptorMetadata(builder, 0, 0));
    EXPECT_THROW(DescriptorMetadata("bare", table), base::InvalidOperationException);
}

TEST(Rarities, MasksHighRaritiesAndNames) {
    // None is not part of even the full mask, so a filter on All leaves out items without a
    // rarity.
    EXPECT_FALSE(ItemRarityExtensions::Contains(ItemRarityMask::All, ItemRarity::None));
    EXPECT_TRUE(ItemRarityExtensions::Contains(ItemRarityMask::All, ItemRarity::Mythical));
    EXPECT_TRUE(ItemRarityExtensions::Contains(ItemRarityMask::Rare, ItemRarity::Rare));
    EXPECT_FALSE(ItemRarityExtensions::Contains(ItemRarityMask::Rare, ItemRarity::Epic));
    // Bit numbers wrap at 32.
    EXPECT_TRUE(ItemRarityExtensions::Contains(ItemRarityMask::Common, static_cast<ItemRarity>(33)));

    // The high rarities start at Epic. Mythical has its own style name but is reported to
    // analytics as "Other", so the two names cannot be derived from each other.
    const std::vector<std::tuple<ItemRarity, bool, const char*, const char*>> rows{
        {ItemRarity::None, false, "rarity-none", "None"},
        {ItemRarity::Common, false, "rarity-common", "Common"},
        {ItemRarity::Uncommon, false, "rarity-uncommon", "Uncommon"},
        {ItemRarity::Rare, false, "rarity-rare", "Rare"},
        {ItemRarity::Epic, true, "rarity-epic", "Epic"},
        {ItemRarity::Legendary, true, "rarity-legendary", "Legendary"},
        {ItemRarity::Mythical, true, "rarity-mythical", "Other"},
    };
    for (const auto& [rarity, high, uss, analytics] : rows) {
        EXPECT_EQ(ItemRarityExtensions::IsHigh(rarity), high) << uss;
        EXPECT_EQ(ItemRarityExtensions::ToUss(rarity), uss);
        EXPECT_EQ(ItemRarityExtensions::AnalyticsName(rarity), analytics);
        // Each rarity has to map to the wire enum and back to itself, which would catch two values
        // mapped to one.
        EXPECT_EQ(ItemRarityExtensions::FromFlatBuffer(ItemRarityExtensions::ToFlatBuffer(rarity)), rarity);
    }
    EXPECT_EQ(ItemRarityExtensions::ToLocalizedString(ItemRarity::None), LocalizedString::None);
    EXPECT_NE(ItemRarityExtensions::ToLocalizedString(ItemRarity::Common), LocalizedString::None);
}

TEST(Rarities, NoneIsColouredLikeCommonAndValuesOutsideAreRefused) {
    // Turning a colour into a tuple compares all four components exactly, alpha included.
    const auto c = [](engine::Color color) { return std::make_tuple(color.r, color.g, color.b, color.a); };
    EXPECT_EQ(c(ItemRarityExtensions::ToBackgroundColor(ItemRarity::None)),
              c(ItemRarityExtensions::ToBackgroundColor(ItemRarity::Common)));
    EXPECT_EQ(c(ItemRarityExtensions::ToTextColor(ItemRarity::None)),
              c(ItemRarityExtensions::ToTextColor(ItemRarity::Common)));
    EXPECT_EQ(c(ItemRarityExtensions::ToColor(ItemRarity::None)),
              c(ItemRarityExtensions::ToColor(ItemRarity::Common)));
    EXPECT_EQ(c(ItemRarityExtensions::ToProgressBarColor(ItemRarity::None)),
              c(ItemRarityExtensions::ToProgressBarColor(ItemRarity::Common)));
    // The mythical colours differ by use.
    EXPECT_NE(c(ItemRarityExtensions::ToColor(ItemRarity::Mythical)),
              c(ItemRarityExtensions::ToTextColor(ItemRarity::Mythical)));
    EXPECT_NE(c(ItemRarityExtensions::ToProgressBarColor(ItemRarity::Mythical)),
              c(ItemRarityExtensions::ToBackgroundColor(ItemRarity::Mythical)));

    // The colour and text lookups throw for an unknown rarity and give no default colour, so a
    // newly added rarity needs an entry in each of them.
    const auto outside = static_cast<ItemRarity>(7);
    EXPECT_THROW(ItemRarityExtensions::ToBackgroundColor(outside), base::NotImplementedException);
    EXPECT_THROW(ItemRarityExtensions::ToProgressBarColor(outside), base::NotImplementedException);
    EXPECT_THROW(ItemRarityExtensions::ToTextColor(outside), base::NotImplementedException);
    EXPECT_THROW(ItemRarityExtensions::ToColor(outside), base::NotImplementedException);
    EXPECT_THROW(ItemRarityExtensions::ToLocalizedString(outside), base::NotImplementedException);
    // ToUss reports a bad value with a different exception type from the lookups above, so a
    // handler for one does not necessarily cover the other.
    EXPECT_THROW(ItemRarityExtensions::ToUss(static_cast<ItemRarity>(-1)), base::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace ql
