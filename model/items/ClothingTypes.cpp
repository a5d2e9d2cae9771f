/*
 * Answers questions about clothing types from one constant table with a row per type, placed at
 * the type's enumeration value. Lookups go through Find, which turns a value outside the table
 * into null, and each caller then supplies its own fallback. Compile-time checks tie the table's
 * order and length to the generated enumeration, so a new type needs a row before the code builds.
 * The lists of types per group are derived from the same table on first use, so they cannot
 * disagree with it.
 */
#include "model/items/ClothingTypes.h"

#include <array>
#include <vector>

#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

using T = ClothingType;
using G = ClothingGroupType;

// One bit per trait, so that a row can combine them with |. Eleven of the 16 bits are taken; a
// trait beyond the sixteenth would need a wider Row::Traits.
enum Trait : uint16_t {
    Head = 1 << 0,
    Face = 1 << 1,
    OnHead = 1 << 2,
    Neck = 1 << 3,
    Body = 1 << 4,
    Top = 1 << 5,
    Bottom = 1 << 6,
    FullBody = 1 << 7,
    Back = 1 << 8,
    Deselectable = 1 << 9,
    Stackable = 1 << 10
};

struct Row {
    ClothingType Type;
    ClothingGroupType Group;
    uint16_t Traits;
    // A type without a partner names itself here, so no separate "none" value is needed.
    ClothingType Linked;
};

// 512 | 1024 = 1536. The two bits are still separate questions: Shoes can be taken off but do not
// stack.
constexpr uint16_t DS = Deselectable | Stackable;

// By ClothingType value.
constexpr std::array<Row, 32> Rows{{
    {T::Bag, G::Accessory, DS, T::Bag},
    {T::Blush, G::Extras, Head | Face | DS, T::Blush},
    {T::Body, G::Skin, 0, T::Body},
    {T::Dress, G::FullBody, FullBody, T::Dress},
    {T::Earrings, G::Accessory, Head | Neck | DS, T::Earrings},
    {T::Eye, G::Eyes, Head | Face, T::Eye},
    {T::Eyebrow, G::Eyebrows, Head | Face, T::FaceHair},
    {T::FaceHair, G::Eyebrows, Head | Face | DS, T::Eyebrow},
    {T::Freckle, G::Extras, Head | Face | DS, T::Freckle},
    {T::Glasses, G::Accessory, Head | Face | DS, T::Glasses},
    {T::Gloves, G::Accessory, DS, T::Gloves},
    {T::HairBack, G::HairBack, Head | OnHead | Back, T::HairBack},
    {T::HairFront, G::Hair, Head | OnHead, T::HairBack},
    {T::Handbag, G::Accessory, DS, T::Handbag},
    {T::Hat, G::Accessory, Head | OnHead | DS, T::Hat},
    // Unlike the other face details, a mole is neither a head nor a face item.
    {T::Mole, G::Extras, DS, T::Mole},
    {T::Mouth, G::Mouth, Head | Face, T::Mouth},
    {T::Necklace, G::Accessory, Head | Neck | DS, T::Necklace},
    {T::Nose, G::Nose, Head | Face, T::Nose},
    {T::Pants, G::Bottom, Bottom, T::Pants},
    {T::Shirt, G::Top, Top, T::Shirt},
    {T::Shoes, G::Shoe, Deselectable, T::Shoes},
    {T::Shorts, G::Bottom, Bottom, T::Shorts},
    {T::Skirt, G::Bottom, Bottom, T::Skirt},
    {T::Watch, G::Accessory, DS, T::Watch},
    {T::Tattoo, G::Accessory, Body | DS, T::Tattoo},
    {T::FullSuit, G::FullBody, FullBody, T::FullSuit},
    {T::Sock, G::Shoe, DS, T::Sock},
    {T::Aura, G::Aura, DS, T::Aura},
    // A top for the rules, filed under accessories in the closet.
    {T::Jacket, G::Accessory, Top, T::Jacket},
    {T::Lash, G::Accessory, 0, T::Lash},
    {T::Effect, G::Accessory, 0, T::Effect},
}};

// Find uses the type's value as an index, so each row's position must equal its value: Bag at 0,
// Effect at 31. A row left out at the end is caught too, because the array fills the gap with
// zeros and a zero type is only right at index 0.
constexpr bool RowsInValueOrder() {
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (static_cast<std::size_t>(Rows[i].Type) != i)
            return false;
    return true;
}
static_assert(RowsInValueOrder(), "a row out of place would answer for another type");
// Compares the row count with the generated list of enumeration values, so a type added to the
// schema stops the build here. The reference has to be stripped first, as std::extent gives 0 for
// a reference to an array.
static_assert(Rows.size() ==
              std::extent_v<std::remove_reference_t<decltype(fbs::clothing::EnumValuesClothingType())>>);

// The enumeration is a signed byte, so a bad value can be negative as well as too large: both -1
// and 32 give null.
const Row* Find(ClothingType type) {
    const auto value = static_cast<int>(type);
    return value >= 0 && value < static_cast<int>(Rows.size()) ? &Rows[static_cast<std::size_t>(value)]
                                                               : nullptr;
}

// Values outside the table have no row and so lack every trait.
bool Has(ClothingType type, Trait trait) {
    const Row* row = Find(type);
    return row && (row->Traits & trait);
}

// Walking the rows in value order is what puts each group's list in value order: Bottom gets
// Pants, Shorts, Skirt. The index is not checked, so 16 must stay above the largest group value
// used in the table.
std::array<std::vector<ClothingType>, 16> BuildGroups() {
    std::array<std::vector<ClothingType>, 16> groups;
    for (const Row& row : Rows)
        groups[static_cast<std::size_t>(row.Group)].push_back(row.Type);
    return groups;
}

}  // namespace

// An unknown value is grouped with the accessories but gets none of their traits: unlike a Bag or
// a Hat, it is neither deselectable nor stackable.
ClothingGroupType ClothingTypeExtensions::ToClothingGroupType(ClothingType type) {
    const Row* row = Find(type);
    return row ? row->Group : G::Accessory;
}

bool ClothingTypeExtensions::IsHeadItem(ClothingType type) {
    return Has(type, Head);
}
bool ClothingTypeExtensions::IsFaceItem(ClothingType type) {
    return Has(type, Face);
}
bool ClothingTypeExtensions::IsOnHeadItem(ClothingType type) {
    return Has(type, OnHead);
}
bool ClothingTypeExtensions::IsNeckItem(ClothingType type) {
    return Has(type, Neck);
}
bool ClothingTypeExtensions::IsBodyItem(ClothingType type) {
    return Has(type, Body);
}
bool ClothingTypeExtensions::IsTop(ClothingType type) {
    return Has(type, Top);
}
bool ClothingTypeExtensions::IsBottom(ClothingType type) {
    return Has(type, Bottom);
}
bool ClothingTypeExtensions::IsFullBody(ClothingType type) {
    return Has(type, FullBody);
}
bool ClothingTypeExtensions::IsBack(ClothingType type) {
    return Has(type, Back);
}
// True for the dependent piece only. HairFront answers false although ToLinkedType gives it a
// partner.
bool ClothingTypeExtensions::IsLinked(ClothingType type) {
    return IsBack(type);
}
// The plain opposite of IsBack and not a trait of its own, so types that have nothing to do with
// hair, such as Body, are front as well.
bool ClothingTypeExtensions::IsFront(ClothingType type) {
    return !IsBack(type);
}
bool ClothingTypeExtensions::IsDeselectable(ClothingType type) {
    return Has(type, Deselectable);
}
bool ClothingTypeExtensions::IsStackable(ClothingType type) {
    return Has(type, Stackable);
}

// Following the link twice need not lead back: HairFront gives HairBack, which gives itself,
// whereas Eyebrow and FaceHair do lead back to each other.
ClothingType ClothingTypeExtensions::ToLinkedType(ClothingType type) {
    const Row* row = Find(type);
    return row ? row->Linked : type;
}

LocalizedString ClothingGroupTypeExtensions::DisplayName(ClothingGroupType type) {
    switch (type) {
        case G::All:
            return Strings::all;
        case G::Skin:
            return Strings::skin;
        case G::Hair:
            return Strings::hair;
        case G::HairBack:
            return Strings::hair_back;
        case G::Eyes:
            return Strings::eyes;
        // One name for both kinds, since this group holds Eyebrow and FaceHair.
        case G::Eyebrows:
            return Strings::eyebrow_facehair;
        case G::Nose:
            return Strings::nose;
        case G::Mouth:
            return Strings::mouth;
        case G::Extras:
            return Strings::extras;
        case G::Top:
            return Strings::top;
        case G::Bottom:
            return Strings::bottom;
        case G::FullBody:
            return Strings::full_body;
        case G::Accessory:
            return Strings::accessories;
        case G::Shoe:
            return Strings::shoes;
        case G::Aura:
            return Strings::auras;
        default:
            // A group added to the schema ends up here at run time until it gets a case above.
            throw base::ArgumentOutOfRangeException(base::Parameter{"type"});
    }
}

std::span<const ClothingType> ClothingGroupTypeExtensions::ToClothingTypes(ClothingGroupType type) {
    // Built once, on the first call, and kept until the program exits, so the returned spans stay
    // valid and callers may hold on to them.
    static const std::array<std::vector<ClothingType>, 16> groups = BuildGroups();
    const auto value = static_cast<int>(type);
    // An unknown group gives an empty span here, where DisplayName throws.
    if (value < 0 || value >= static_cast<int>(groups.size()))
        return {};
    return groups[static_cast<std::size_t>(value)];
}

}  // namespace ql
