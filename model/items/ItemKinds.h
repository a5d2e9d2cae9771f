#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/localization/LocalizedString.h"
#include "model/items/IItemDescriptor.h"

namespace fbs::item {
enum class CurrencyType : uint8_t;
enum class GameItemType : uint8_t;
}  // namespace fbs::item

namespace ql {

using CurrencyType = fbs::item::CurrencyType;
using GameItemType = fbs::item::GameItemType;

// The kind of an inventory item, and the kind part of an item key.
enum class ItemType : int32_t {
    Clothing = 0,
    Emote = 1,
    NFT = 2,
    Pet = 3,
    Furniture = 4,
    Currency = 5,
    Collectible = 6,
    ProfileBackground = 7,
    Container = 8,
    GiftPack = 9
};

// Where the name of an item of a kind comes from when it has no pet name
// and no text of its own.
enum class ItemKindName : uint8_t {
    None,
    Descriptor,
    Key,
    // NameKey formatted with the item id in capitals.
    KeyWithCapitalId
};

// How the caption with an amount is formatted from AmountKey.
enum class ItemAmountForm : uint8_t {
    // A plural form chosen by the amount.
    Plural,
    // The amount alone.
    OneArgument,
    // The amount and the name.
    TwoArguments,
    // The amount and the item id in capitals.
    AmountAndCapitalId
};

// One row of the table of item kinds, by GameItemType value.
struct GameItemKind {
    GameItemType Type;
    std::optional<CurrencyType> Currency;
    std::optional<ItemType> Kind;
    const char* AnalyticsName;
    ItemKindName NameFrom;
    LocalizedString NameKey;
    LocalizedString AmountKey;
    ItemAmountForm AmountForm;
    // The amount is shown even when it is 1 or less.
    bool ShowsAmount;
};

class GameItemKinds {
public:
    // Every row, in GameItemType order.
    static std::span<const GameItemKind> All();
    // Null for a value outside the enumeration.
    static const GameItemKind* Find(GameItemType type);
};

class GameItemTypeExtensions {
public:
    // No value for item kinds that are not currencies.
    static std::optional<CurrencyType> ToCurrencyType(GameItemType type);
    static bool IsCurrency(GameItemType type);
    // A currency other than a custom one.
    static bool IsSimpleCurrency(GameItemType type);
    // The name that analytics events give the kind; "Other" past Pet.
    static std::string AnalyticsName(GameItemType type);
    // The enumeration's name of the value ("Gold"); empty outside it.
    static std::string Name(GameItemType type);
};

class InventoryExtensions {
public:
    static std::optional<ItemType> ToItemType(GameItemType type);
    // NFT and Container give Unknown: neither has a descriptor kind of its own
    // here.
    static ItemDescriptorType ToItemDescriptorType(ItemType type);
};

}  // namespace ql
