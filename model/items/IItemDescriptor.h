#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "model/items/ItemRarity.h"

namespace ql {

class ShopAttributes;

// The kind of an item descriptor.
enum class ItemDescriptorType : int8_t {
    Unknown = -1,
    Clothing = 0,
    Furniture = 1,
    Emote = 2,
    Character = 3,
    Currency = 4,
    Collectible = 5,
    GiftPack = 6,
    ProfileBackground = 7,
    Container = 8
};

// The shared definition of one kind of item (a clothing piece, an emote, a
// pet, a currency ...). Descriptors are immutable once made and shared by
// every item of their id; they are read from any thread.
class IItemDescriptor {
public:
    virtual ~IItemDescriptor() = default;

    virtual ItemDescriptorType Type() const = 0;
    virtual const std::string& Id() const = 0;
    virtual const std::string& Name() const = 0;
    virtual ItemRarity Rarity() const = 0;
    virtual bool IsTradable() const = 0;
    // Null when the descriptor has none.
    virtual const std::shared_ptr<const ShopAttributes>& GetShopAttributes() const = 0;
    virtual bool ForCreator() const { return false; }
    // Null when the item has no skeleton of its own.
    virtual const std::string* ItemSkeletonId() const { return nullptr; }
    // The next descriptor of a chain of linked descriptors; null or empty
    // when there is none.
    virtual const std::string* LinkedId() const { return nullptr; }
};

using DescriptorPtr = std::shared_ptr<const IItemDescriptor>;
using DescriptorList = std::vector<DescriptorPtr>;

// Whether a descriptor is of the class a typed lookup asks for. Lookups pass
// &IsDescriptorOf<T>, so one compiled provider serves every class.
using DescriptorMatch = bool (*)(const IItemDescriptor&);

template <class T>
bool IsDescriptorOf(const IItemDescriptor& descriptor) {
    if constexpr (std::is_same_v<T, IItemDescriptor>)
        return true;
    else
        return dynamic_cast<const T*>(&descriptor) != nullptr;
}

}  // namespace ql
