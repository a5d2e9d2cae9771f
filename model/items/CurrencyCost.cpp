/*
 * Holds an immutable amount of one currency and converts currency values to item kinds and names.
 * Costs are read from and written to FlatBuffers tables, and scaling one creates a new object. A
 * single table, indexed by the enumeration value, serves both kind conversions and also sets the
 * range that counts as a valid currency. The name of a fixed currency doubles as its id, which
 * lets a cost be matched with its descriptor.
 */
#include "model/items/CurrencyCost.h"

#include <array>

#include "base/Exceptions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using fbs::item::CurrencyType;
using fbs::item::GameItemType;

// Indexed by CurrencyType; the order of the wire enumeration.
constexpr std::array<GameItemType, 11> CurrencyItemTypes{GameItemType::Bubbles,
                                                         GameItemType::Gold,
                                                         GameItemType::Grab,
                                                         GameItemType::LuckyTokens,
                                                         GameItemType::Energy,
                                                         GameItemType::PromoTokens,
                                                         GameItemType::RoomBoostTokens,
                                                         GameItemType::RoomVoiceTokens,
                                                         GameItemType::TesselCoins,
                                                         GameItemType::Cash,
                                                         GameItemType::CustomCurrency};

// The type is an unsigned byte that may hold values beyond the table, so it is tested before
// indexing: 10 passes, 11 does not.
bool IsCurrencyValue(CurrencyType type) {
    return static_cast<std::size_t>(type) < CurrencyItemTypes.size();
}

}  // namespace

CurrencyCost::CurrencyCost(const fbs::item::CurrencyCost* table)
    : _type(table ? table->type() : CurrencyType::Gold), _amount(table ? table->amount() : 0) {
    if (table && table->custom_currency_id())
        _customCurrencyId = table->custom_currency_id()->str();
}

CurrencyCost::CurrencyCost(CurrencyType type, int32_t amount, std::optional<std::string> customCurrencyId)
    : _type(type), _amount(amount), _customCurrencyId(std::move(customCurrencyId)) {}

// Throws for an unknown value, whereas CurrencyTypeExtensions::ToGameItemType answers Unknown.
GameItemType CurrencyCost::ToGameItemType() const {
    if (!IsCurrencyValue(_type))
        throw base::NotImplementedException("CurrencyType " + std::to_string(static_cast<int>(_type)) +
                                            " has no item kind.");
    return CurrencyItemTypes[static_cast<std::size_t>(_type)];
}

// A custom id that is set wins whatever the type is, even when it is empty.
std::string CurrencyCost::CurrencyId() const {
    return _customCurrencyId ? *_customCurrencyId : CurrencyTypeExtensions::Name(_type);
}

// The product must fit in int32_t. An amount of 250 times 4 gives 1000, with the same type and
// custom id.
std::shared_ptr<const CurrencyCost> CurrencyCost::MultipliedBy(int32_t multiplier) const {
    return std::make_shared<const CurrencyCost>(_type, _amount * multiplier, _customCurrencyId);
}

flatbuffers::Offset<fbs::item::CurrencyCost> CurrencyCost::Serialize(
    flatbuffers::FlatBufferBuilder& builder) const {
    // The string must be written before the table builder starts, because FlatBuffers does not
    // allow creating one while a table is open.
    const auto customId = _customCurrencyId ? builder.CreateString(*_customCurrencyId) : 0;
    fbs::item::CurrencyCostBuilder cost(builder);
    cost.add_amount(_amount);
    cost.add_type(_type);
    // Leaving the field out lets the table constructor read the cost back with no custom id.
    if (_customCurrencyId)
        cost.add_custom_currency_id(customId);
    return cost.Finish();
}

// These shared costs are set during static initialization, so a static initializer in another
// source file must not rely on them.
const std::shared_ptr<const CurrencyCost> CurrencyCost::OneGold =
    std::make_shared<const CurrencyCost>(CurrencyType::Gold, 1);
const std::shared_ptr<const CurrencyCost> CurrencyCost::OnePromoToken =
    std::make_shared<const CurrencyCost>(CurrencyType::PromoTokens, 1);
const std::shared_ptr<const CurrencyCost> CurrencyCost::OneGrabToken =
    std::make_shared<const CurrencyCost>(CurrencyType::Grab, 1);
const std::shared_ptr<const CurrencyCost> CurrencyCost::MinusOneGold =
    std::make_shared<const CurrencyCost>(CurrencyType::Gold, -1);

GameItemType CurrencyTypeExtensions::ToGameItemType(CurrencyType type) {
    return IsCurrencyValue(type) ? CurrencyItemTypes[static_cast<std::size_t>(type)] : GameItemType::Unknown;
}

std::string CurrencyTypeExtensions::Name(CurrencyType type) {
    return IsCurrencyValue(type) ? fbs::item::EnumNameCurrencyType(type) : "";
}

}  // namespace ql
