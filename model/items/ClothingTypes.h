#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/localization/LocalizedString.h"
#include "model/items/ItemRarity.h"

namespace fbs::clothing {
enum class ClothingType : int8_t;
enum class ClothingGroupType : int8_t;
}  // namespace fbs::clothing

namespace ql {

using ClothingType = fbs::clothing::ClothingType;
using ClothingGroupType = fbs::clothing::ClothingGroupType;

// What the outfit rules, the renderers and the closet ask of a clothing
// type. A value outside the enumeration is an Accessory and answers false
// to everything but IsFront.
class ClothingTypeExtensions {
public:
    static ClothingGroupType ToClothingGroupType(ClothingType type);
    static bool IsHeadItem(ClothingType type);
    static bool IsFaceItem(ClothingType type);
    static bool IsOnHeadItem(ClothingType type);
    static bool IsNeckItem(ClothingType type);
    static bool IsBodyItem(ClothingType type);
    static bool IsTop(ClothingType type);
    static bool IsBottom(ClothingType type);
    static bool IsFullBody(ClothingType type);
    static bool IsBack(ClothingType type);
    // The same set as IsBack.
    static bool IsLinked(ClothingType type);
    static bool IsFront(ClothingType type);
    static bool IsDeselectable(ClothingType type);
    static bool IsStackable(ClothingType type);
    // The type worn together with this one (HairFront gives HairBack,
    // Eyebrow and FaceHair each other); the type itself when there is none.
    static ClothingType ToLinkedType(ClothingType type);
};

class ClothingGroupTypeExtensions {
public:
    // The group's name as users see it; ArgumentOutOfRangeException naming
    // "type" for Effect and values outside the enumeration.
    static LocalizedString DisplayName(ClothingGroupType type);
    // Every clothing type of the group, in value order: none for All and
    // Effect.
    static std::span<const ClothingType> ToClothingTypes(ClothingGroupType type);
};

// A named trait of an item with its rarity.
class ItemTrait {
public:
    ItemTrait(std::string name, ItemRarity rarity) : _name(std::move(name)), _rarity(rarity) {}

    const std::string& Name() const { return _name; }
    ItemRarity Rarity() const { return _rarity; }

private:
    std::string _name;
    ItemRarity _rarity;
};

}  // namespace ql
