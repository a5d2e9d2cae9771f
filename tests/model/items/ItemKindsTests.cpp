/*
 * Checks the table of item kinds, and the conversions that answer from a game item type, against
 * an expected table written out by hand. The expected rows are walked by index and each index must
 * equal its enumerator's value, so a row out of place stops the test before its fields are
 * compared. Further tests ask for values just past the enumerations, map item types to descriptor
 * types, and push the counts of a minimal item below zero.
 */
#include <gtest/gtest.h>

#include "TestDescriptorProvider.h"
#include "app/localization/Strings.h"
#include "model/items/CurrencyCost.h"
#include "model/items/Item.h"
#include "model/items/ItemKinds.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using G = fbs::item::GameItemType;
using C = fbs::item::CurrencyType;
using N = ItemKindName;
using F = ItemAmountForm;

// What one game item type must answer. An empty currency means ToCurrencyType returns nothing, and
// an empty kind means the same for ToItemType. The two are independent: TidePassStars has the kind
// Currency but no currency, so IsCurrency is expected to be false for it.
struct Row {
    G type;
    std::optional<C> currency;
    std::optional<ItemType> kind;
    // Not unique: types without a name of their own share "Other", and so do ProfileBackground and
    // Container although they have an item kind.
    const char* analytics;
    // Decides whether nameKey is used. Rows with Key or KeyWithCapitalId carry a string key, and
    // rows with None or Descriptor leave it at none.
    N nameFrom;
    LocalizedString nameKey;
    LocalizedString amountKey;
    // Has to fit the placeholders of amountKey. Rows using x_amount_name or amount_name take two
    // arguments, while EventTicket's own key takes one and Gold's is a plural.
    F form;
    // Does not follow from being a currency: Energy is one and is not shown, Xp is none and is
    // shown.
    bool shown;
};

const LocalizedString none = LocalizedString::None;

// The table of item kinds, one row per GameItemType value.
const std::vector<Row>& Expected() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The rows must stay in the order of the enumeration, since the test takes a row's
    // index for its type's value.
    static const std::vector<Row> rows{
        {G::Unknown, {}, {}, "Unknown", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::Clothing,
         {},
         ItemType::Clothing,
         "Clothing",
         N::Descriptor,
         none,
         Strings::x_amount_name,
         F::TwoArguments,
         false},
        {G::Gold, C::Gold, ItemType::Currency, "Gold", N::Key, Strings::gold, Strings::num_gold, F::Plural,
         true},
        {G::Bubbles, C::Bubbles, ItemType::Currency, "Bubbles", N::Key, Strings::bubbles,
         Strings::num_bubbles, F::Plural, true},
        {G::Grab, C::Grab, ItemType::Currency, "Grab", N::Key, Strings::spin_tokens, Strings::num_spin_tokens,
         F::Plural, true},
        {G::Emote,
         {},
         ItemType::Emote,
         "Emote",
         N::Descriptor,
         none,
         Strings::x_amount_name,
         F::TwoArguments,
         false},
        {G::Collectible,
         {},
         ItemType::Collectible,
         "Collectible",
         N::None,
         none,
         Strings::amount_name,
         F::TwoArguments,
         true},
        {G::Furniture,
         {},
         ItemType::Furniture,
         "Furniture",
         N::Descriptor,
         none,
         Strings::x_amount_name,
         F::TwoArguments,
         false},
        {G::Trophy, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::GiftPack,
         {},
         {},
         "Gift Pack",
         N::KeyWithCapitalId,
         Strings::crew_gift,
         Strings::crew_gift_amount,
         F::AmountAndCapitalId,
         false},
        {G::VIP, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::BlackBox, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::Badge, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::Mystery, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::EventTicket,
         {},
         {},
         "Event Ticket",
         N::Key,
         Strings::tickets,
         Strings::num_tickets,
         F::OneArgument,
         true},
        {G::Energy, C::Energy, ItemType::Currency, "Energy", N::None, none, Strings::x_amount_name,
         F::TwoArguments, false},
        {G::LuckyTokens, C::LuckyTokens, ItemType::Currency, "Lucky Tokens", N::Key, Strings::lucky_tokens,
         Strings::num_lucky_tokens, F::Plural, true},
        {G::Chips, {}, {}, "Chips", N::Key, Strings::chips, Strings::num_chips, F::Plural, false},
        {G::RandomChest, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::Xp, {}, {}, "Xp", N::Key, Strings::xp, Strings::num_xp, F::Plural, true},
        {G::SpecificGrab,
         {},
         {},
         "Specific Gacha",
         N::Key,
         Strings::extra_spin,
         Strings::num_extra_spins,
         F::Plural,
         false},
        {G::PromoTokens, C::PromoTokens, ItemType::Currency, "Promo Tokens", N::Key, Strings::promo_tokens,
         Strings::num_promo_tokens, F::Plural, true},
        {G::TidePassStars,
         {},
         ItemType::Currency,
         "Tide Pass Stars",
         N::Key,
         Strings::tide_pass_stars,
         Strings::num_tide_pass_stars,
         F::Plural,
         true},
        {G::RoomBoostTokens, C::RoomBoostTokens, ItemType::Currency, "Room Boost Tokens", N::Key,
         Strings::room_boost_tokens, Strings::num_room_boost_tokens, F::Plural, true},
        {G::RoomVoiceTokens, C::RoomVoiceTokens, ItemType::Currency, "Room Voice Tokens", N::Key,
         Strings::voice_tokens, Strings::num_voice_tokens, F::Plural, true},
        {G::TesselCoins, C::TesselCoins, ItemType::Currency, "Tessel Coins", N::Key, Strings::tessel_coins,
         Strings::num_tessel_coins, F::Plural, true},
        {G::Cash, C::Cash, ItemType::Currency, "Cash", N::Key, Strings::cash, Strings::cash_amount, F::Plural,
         true},
        {G::CustomCurrency, C::CustomCurrency, ItemType::Currency, "Custom Currency", N::Descriptor, none,
         Strings::amount_name, F::TwoArguments, true},
        {G::Pet, {}, ItemType::Pet, "Pet", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::ProfileBackground,
         {},
         ItemType::ProfileBackground,
         "Other",
         N::Descriptor,
         none,
         Strings::x_amount_name,
         F::TwoArguments,
         false},
        {G::WorldProduct, {}, {}, "Other", N::None, none, Strings::x_amount_name, F::TwoArguments, false},
        {G::Container,
         {},
         ItemType::Container,
         "Other",
         N::Descriptor,
         none,
         Strings::x_amount_name,
         F::TwoArguments,
         false},
    };
    return rows;
}

TEST(ItemKinds, EveryGameItemTypeHasItsRow) {
    // Both sizes are checked because the loop walks only the expected rows, and a surplus kind in
    // the real table would otherwise pass unnoticed.
    ASSERT_EQ(Expected().size(), 32u);
    ASSERT_EQ(GameItemKinds::All().size(), 32u);
    for (std::size_t value = 0; value < Expected().size(); ++value) {
        const Row& row = Expected()[value];
        const auto name = fbs::item::EnumNameGameItemType(row.type);
        // The same expectations run for 32 types, so a failure needs the type's name beside it.
        SCOPED_TRACE(name);
        // Gold is the third row, so its value must be 2. Two swapped rows would still agree with
        // the real table field by field, and only this check would notice them.
        ASSERT_EQ(static_cast<std::size_t>(row.type), value);
        const GameItemKind* kind = GameItemKinds::Find(row.type);
        // Stops here on a missing kind, because the pointer is dereferenced below.
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->Type, row.type);
        EXPECT_EQ(GameItemTypeExtensions::ToCurrencyType(row.type), row.currency);
        EXPECT_EQ(GameItemTypeExtensions::IsCurrency(row.type), row.currency.has_value());
        // CustomCurrency is the one currency that does not count as simple. Gold gives true,
        // CustomCurrency false despite its currency, and TidePassStars false for want of one.
        EXPECT_EQ(GameItemTypeExtensions::IsSimpleCurrency(row.type),
                  row.currency.has_value() && row.type != G::CustomCurrency);
        EXPECT_EQ(InventoryExtensions::ToItemType(row.type), row.kind);
        EXPECT_EQ(GameItemTypeExtensions::AnalyticsName(row.type), row.analytics);
        EXPECT_EQ(kind->NameFrom, row.nameFrom);
        EXPECT_EQ(kind->NameKey, row.nameKey);
        EXPECT_EQ(kind->AmountKey, row.amountKey);
        EXPECT_EQ(kind->AmountForm, row.form);
        EXPECT_EQ(kind->ShowsAmount, row.shown);
        EXPECT_EQ(GameItemTypeExtensions::Name(row.type), name);
        // A currency's item kind leads back to the same currency.
        if (row.currency) {
            // Rows without a currency have no way back to check, and dereferencing their empty
            // optional would be undefined.
            EXPECT_EQ(CurrencyTypeExtensions::ToGameItemType(*row.currency), row.type);
        }
    }
}

TEST(ItemKinds, ValuesPastTheEnumerationHaveNoKind) {
    // The 32 rows cover the values 0 to 31, so 32 is the first without a row.
    const auto past = static_cast<G>(32);
    EXPECT_EQ(GameItemKinds::Find(past), nullptr);
    // Differs from the Unknown type, which has a row and reports "Unknown".
    EXPECT_EQ(GameItemTypeExtensions::AnalyticsName(past), "Other");
    EXPECT_EQ(InventoryExtensions::ToItemType(past), std::nullopt);
    EXPECT_FALSE(GameItemTypeExtensions::IsCurrency(past));
    EXPECT_EQ(GameItemTypeExtensions::Name(past), "");
    // The table pairs eleven currencies with an item type. The value 11 belongs to none of them
    // and must fall back to Unknown.
    EXPECT_EQ(CurrencyTypeExtensions::ToGameItemType(static_cast<C>(11)), G::Unknown);
}

TEST(ItemKinds, ItemTypesMapToDescriptorTypes) {
    // Names mostly match on both sides. The exceptions are Pet, which maps to Character, and NFT
    // and Container, which map to Unknown.
    const std::vector<std::pair<ItemType, ItemDescriptorType>> cases{
        {ItemType::Clothing, ItemDescriptorType::Clothing},
        {ItemType::Emote, ItemDescriptorType::Emote},
        {ItemType::NFT, ItemDescriptorType::Unknown},
        {ItemType::Pet, ItemDescriptorType::Character},
        {ItemType::Furniture, ItemDescriptorType::Furniture},
        {ItemType::Currency, ItemDescriptorType::Currency},
        {ItemType::Collectible, ItemDescriptorType::Collectible},
        {ItemType::ProfileBackground, ItemDescriptorType::ProfileBackground},
        // Not Container (8).
        {ItemType::Container, ItemDescriptorType::Unknown},
        {ItemType::GiftPack, ItemDescriptorType::GiftPack},
    };
    // The item type is streamed as a number, so a failure shows which pair it came from.
    for (const auto& [type, descriptorType] : cases)
        EXPECT_EQ(InventoryExtensions::ToItemDescriptorType(type), descriptorType) << static_cast<int>(type);
    // Pins the number behind Unknown as well. The comparison by name above would still hold if
    // that number changed.
    EXPECT_EQ(static_cast<int>(InventoryExtensions::ToItemDescriptorType(ItemType::Container)), -1);
}

// The smallest concrete item: a count of a test descriptor.
class CountedItem : public TypedItem<test::TestDescriptor> {
public:
    explicit CountedItem(std::string id) : TypedItem(std::move(id)) {}

    // The three overrides give fixed answers, needed only to make the class concrete. The counts
    // under test come from the base class.
    ItemType Type() const override { return ItemType::Clothing; }
    bool IsAccountBound() const override { return false; }
    const ItemMetaData* Metadata() const override { return nullptr; }
};

TEST(ItemCounts, CountNeverGoesBelowZeroWhileAvailableCountMay) {
    // The provider is registered and holds the descriptor before an item with the same id is
    // built, and it lives until the test ends.
    test::RegisteredProvider provider;
    provider->Add(std::make_shared<test::TestDescriptor>("shirt"));
    CountedItem item("shirt");
    // A negative count is stored as 0, not kept and not refused with an exception.
    item.SetCount(-3);
    EXPECT_EQ(item.Count(), 0);
    item.SetCount(2);
    // Three in use out of two owned gives 2 - 3 = -1. The difference is not clamped as the count
    // is, and a negative one must read as not available.
    item.SetInUseCount(3);
    EXPECT_EQ(item.AvailableCount(), -1);
    EXPECT_FALSE(item.IsAvailable());
}

}  // namespace
}  // namespace ql
