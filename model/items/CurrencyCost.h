#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace flatbuffers {
class FlatBufferBuilder;
template <typename T>
struct Offset;
}  // namespace flatbuffers

namespace fbs::item {
struct CurrencyCost;
enum class CurrencyType : uint8_t;
enum class GameItemType : uint8_t;
}  // namespace fbs::item

namespace ql {

using CurrencyType = fbs::item::CurrencyType;
using GameItemType = fbs::item::GameItemType;

// An amount of one currency: a price, a sell price, a wallet delta or a tip.
// Immutable; shared by shared_ptr.
class CurrencyCost {
public:
    // A missing table is a cost of 0 Gold.
    explicit CurrencyCost(const fbs::item::CurrencyCost* table);
    CurrencyCost(CurrencyType type, int32_t amount,
                 std::optional<std::string> customCurrencyId = std::nullopt);

    CurrencyType Type() const { return _type; }
    int32_t Amount() const { return _amount; }
    // Set only for a custom currency.
    const std::optional<std::string>& CustomCurrencyId() const { return _customCurrencyId; }

    // The item kind of the currency; NotImplementedException outside the
    // currency enumeration.
    GameItemType ToGameItemType() const;
    // The custom id when there is one, else the currency's name ("Gold").
    std::string CurrencyId() const;
    std::shared_ptr<const CurrencyCost> MultipliedBy(int32_t multiplier) const;

    flatbuffers::Offset<fbs::item::CurrencyCost> Serialize(flatbuffers::FlatBufferBuilder& builder) const;

    static const std::shared_ptr<const CurrencyCost> OneGold;
    static const std::shared_ptr<const CurrencyCost> OnePromoToken;
    static const std::shared_ptr<const CurrencyCost> OneGrabToken;
    static const std::shared_ptr<const CurrencyCost> MinusOneGold;

private:
    CurrencyType _type;
    int32_t _amount;
    std::optional<std::string> _customCurrencyId;
};

// The conversion from currencies to item kinds; the other way is
// GameItemTypeExtensions::ToCurrencyType (ItemKinds.h).
class CurrencyTypeExtensions {
public:
    // Unknown for a value outside the enumeration.
    static GameItemType ToGameItemType(CurrencyType type);
    // The name of the value ("Gold"); empty outside the enumeration.
    static std::string Name(CurrencyType type);
};

}  // namespace ql
