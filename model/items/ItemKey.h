#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/items/ItemKinds.h"

namespace ql {

class CurrencyCost;
class GameItem;
class Item;

// The identity of an item: things with equal keys are one inventory entry
// whatever their amounts. Every pet and every numbered item carries a stack
// id and is an entry of its own; a tradable and an account-bound copy of
// one item are two. Immutable; shared freely.
class ItemKey {
public:
    // A missing stack id is the empty one.
    ItemKey(std::optional<ItemType> type, std::optional<std::string> id, bool accountBound,
            std::optional<std::string> stackId);
    // The kind's item kind; simple currencies are always account-bound; the
    // stack id of a numbered item's metadata.
    explicit ItemKey(const GameItem& gameItem);
    // A currency: a custom one under its id and tradable, the others under
    // their name and account-bound.
    ItemKey(CurrencyType currencyType, std::optional<std::string> customCurrencyId);
    explicit ItemKey(const CurrencyCost& cost);
    // The key of an inventory item, from its kind, descriptor id, binding
    // and stack id.
    static ItemKey Of(const Item& item);

    const std::optional<std::string>& Id() const { return _id; }
    const std::optional<ItemType>& Type() const { return _type; }
    const std::string& StackId() const { return _stackId; }
    bool IsAccountBound() const { return _isAccountBound; }

    friend bool operator==(const ItemKey&, const ItemKey&) = default;

    // "@Gold (Currency)", "pet_a-s1 (Pet)": "@" for an account-bound key,
    // the id, "-" and the stack id when there is one, the kind in brackets.
    std::string ToString() const;
    std::size_t Hash() const;

    // The name of an item kind ("Currency"); empty outside the enumeration.
    static std::string TypeName(ItemType type);

private:
    std::optional<std::string> _id;
    std::optional<ItemType> _type;
    std::string _stackId;
    bool _isAccountBound = false;
};

struct ItemKeyHash {
    std::size_t operator()(const ItemKey& key) const noexcept { return key.Hash(); }
};

}  // namespace ql
