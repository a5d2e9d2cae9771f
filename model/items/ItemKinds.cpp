/*
 * Holds one table with a row for each game item kind and answers questions about a kind by looking
 * up its row. The row gives the matching currency, the inventory kind, the analytics name and the
 * way names and amounts are written. The lookups go through Find, which turns a value outside the
 * table into null, and its callers turn that null into no value or "Other". Name and
 * ToItemDescriptorType do without the table: one asks the generated enumeration, the other is a
 * plain switch. The table is constant, so no call order matters.
 */
#include "model/items/ItemKinds.h"

#include <array>

#include "app/localization/Strings.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using C = fbs::item::CurrencyType;
using G = fbs::item::GameItemType;
using I = ItemType;
using N = ItemKindName;
using F = ItemAmountForm;
// These two fill the columns that do not apply to a row: no currency or inventory kind, and no
// text key for the name.
constexpr std::nullopt_t none = std::nullopt;
constexpr LocalizedString noKey = LocalizedString::None;

// A row's position must equal the number of its GameItemType, because Find indexes by that number
// and does not compare the Type column. A row put in the wrong place would shift the answers for
// the kinds after it. A new kind needs its row at the matching position and a larger array size.
// With fewer rows than the size, the last ones would be value-initialised and have a null
// AnalyticsName.
const std::array<GameItemKind, 32> Kinds{{
    {G::Unknown, none, none, "Unknown", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Clothing, none, I::Clothing, "Clothing", N::Descriptor, noKey, Strings::x_amount_name,
     F::TwoArguments, false},
    {G::Gold, C::Gold, I::Currency, "Gold", N::Key, Strings::gold, Strings::num_gold, F::Plural, true},
    {G::Bubbles, C::Bubbles, I::Currency, "Bubbles", N::Key, Strings::bubbles, Strings::num_bubbles,
     F::Plural, true},
    {G::Grab, C::Grab, I::Currency, "Grab", N::Key, Strings::spin_tokens, Strings::num_spin_tokens, F::Plural,
     true},
    {G::Emote, none, I::Emote, "Emote", N::Descriptor, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Collectible, none, I::Collectible, "Collectible", N::None, noKey, Strings::amount_name,
     F::TwoArguments, true},
    {G::Furniture, none, I::Furniture, "Furniture", N::Descriptor, noKey, Strings::x_amount_name,
     F::TwoArguments, false},
    {G::Trophy, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::GiftPack, none, none, "Gift Pack", N::KeyWithCapitalId, Strings::crew_gift, Strings::crew_gift_amount,
     F::AmountAndCapitalId, false},
    {G::VIP, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::BlackBox, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Badge, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Mystery, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::EventTicket, none, none, "Event Ticket", N::Key, Strings::tickets, Strings::num_tickets,
     F::OneArgument, true},
    {G::Energy, C::Energy, I::Currency, "Energy", N::None, noKey, Strings::x_amount_name, F::TwoArguments,
     false},
    {G::LuckyTokens, C::LuckyTokens, I::Currency, "Lucky Tokens", N::Key, Strings::lucky_tokens,
     Strings::num_lucky_tokens, F::Plural, true},
    {G::Chips, none, none, "Chips", N::Key, Strings::chips, Strings::num_chips, F::Plural, false},
    {G::RandomChest, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Xp, none, none, "Xp", N::Key, Strings::xp, Strings::num_xp, F::Plural, true},
    {G::SpecificGrab, none, none, "Specific Gacha", N::Key, Strings::extra_spin, Strings::num_extra_spins,
     F::Plural, false},
    {G::PromoTokens, C::PromoTokens, I::Currency, "Promo Tokens", N::Key, Strings::promo_tokens,
     Strings::num_promo_tokens, F::Plural, true},
    // Held as a currency item, yet not a currency: it has no CurrencyType.
    {G::TidePassStars, none, I::Currency, "Tide Pass Stars", N::Key, Strings::tide_pass_stars,
     Strings::num_tide_pass_stars, F::Plural, true},
    {G::RoomBoostTokens, C::RoomBoostTokens, I::Currency, "Room Boost Tokens", N::Key,
     Strings::room_boost_tokens, Strings::num_room_boost_tokens, F::Plural, true},
    {G::RoomVoiceTokens, C::RoomVoiceTokens, I::Currency, "Room Voice Tokens", N::Key, Strings::voice_tokens,
     Strings::num_voice_tokens, F::Plural, true},
    {G::TesselCoins, C::TesselCoins, I::Currency, "Tessel Coins", N::Key, Strings::tessel_coins,
     Strings::num_tessel_coins, F::Plural, true},
    {G::Cash, C::Cash, I::Currency, "Cash", N::Key, Strings::cash, Strings::cash_amount, F::Plural, true},
    {G::CustomCurrency, C::CustomCurrency, I::Currency, "Custom Currency", N::Descriptor, noKey,
     Strings::amount_name, F::TwoArguments, true},
    {G::Pet, none, I::Pet, "Pet", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::ProfileBackground, none, I::ProfileBackground, "Other", N::Descriptor, noKey, Strings::x_amount_name,
     F::TwoArguments, false},
    {G::WorldProduct, none, none, "Other", N::None, noKey, Strings::x_amount_name, F::TwoArguments, false},
    {G::Container, none, I::Container, "Other", N::Descriptor, noKey, Strings::x_amount_name, F::TwoArguments,
     false},
}};

}  // namespace

std::span<const GameItemKind> GameItemKinds::All() {
    // The span refers to the static table and does not copy it, so callers may keep it or pointers
    // to its rows.
    return Kinds;
}

const GameItemKind* GameItemKinds::Find(GameItemType type) {
    // The enumeration's underlying type is unsigned, so one upper bound is enough. With 32 rows,
    // 31 gives the last row and 32 gives null.
    const auto value = static_cast<std::size_t>(type);
    return value < Kinds.size() ? &Kinds[value] : nullptr;
}

std::optional<CurrencyType> GameItemTypeExtensions::ToCurrencyType(GameItemType type) {
    const GameItemKind* kind = GameItemKinds::Find(type);
    // There is no value in two cases: the type lies outside the table, or its row has no currency.
    // TidePassStars is of the second sort: its inventory kind is Currency, but this gives nothing
    // and IsCurrency is false for it.
    return kind ? kind->Currency : std::nullopt;
}

bool GameItemTypeExtensions::IsCurrency(GameItemType type) {
    return ToCurrencyType(type).has_value();
}

bool GameItemTypeExtensions::IsSimpleCurrency(GameItemType type) {
    // CustomCurrency has a CurrencyType too, so IsCurrency alone would let it through. ItemKey
    // relies on the difference: it binds simple currencies to the account, but takes a custom
    // currency's binding from the game item.
    return type != GameItemType::CustomCurrency && IsCurrency(type);
}

std::string GameItemTypeExtensions::AnalyticsName(GameItemType type) {
    const GameItemKind* kind = GameItemKinds::Find(type);
    // Kinds outside the table share "Other" with several rows that carry it themselves, such as
    // Trophy and Badge, so the name does not identify a kind.
    return kind ? kind->AnalyticsName : "Other";
}

std::string GameItemTypeExtensions::Name(GameItemType type) {
    // The bound is the generated MAX and not the table size, so the name does not depend on the
    // rows above.
    return type <= GameItemType::MAX ? fbs::item::EnumNameGameItemType(type) : "";
}

std::optional<ItemType> InventoryExtensions::ToItemType(GameItemType type) {
    const GameItemKind* kind = GameItemKinds::Find(type);
    // The mapping cannot be reversed: Gold, Cash and CustomCurrency all give Currency, and only
    // the id in an item key tells them apart. Kinds such as Chips or Xp have no inventory kind and
    // give no value.
    return kind ? kind->Kind : std::nullopt;
}

ItemDescriptorType InventoryExtensions::ToItemDescriptorType(ItemType type) {
    switch (type) {
        case ItemType::Clothing:
            return ItemDescriptorType::Clothing;
        case ItemType::Emote:
            return ItemDescriptorType::Emote;
        case ItemType::Pet:
            // Descriptors call a pet a Character; ItemDescriptorExtensions::ToGameItemType makes
            // the same match in the other direction.
            return ItemDescriptorType::Character;
        case ItemType::Furniture:
            return ItemDescriptorType::Furniture;
        case ItemType::Currency:
            return ItemDescriptorType::Currency;
        case ItemType::Collectible:
            return ItemDescriptorType::Collectible;
        case ItemType::ProfileBackground:
            return ItemDescriptorType::ProfileBackground;
        case ItemType::GiftPack:
            return ItemDescriptorType::GiftPack;
        default:
            return ItemDescriptorType::Unknown;
    }
}

}  // namespace ql
