/*
 * Checks the clothing types and groups against values written out by hand. The main test reads one
 * row of Table per type, with the enum value as index, and holds each property function to the
 * letters of that row. The group tests go the other way, from a group to its types, and their
 * sizes must add up to the same 32 types. The rest covers display names, the closet's filter list
 * and values that have no answer of their own.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/constants/Constants.h"
#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "model/items/ClothingTypes.h"
#include "protocol/Models_generated.h"

namespace ql {
namespace {

using T = fbs::clothing::ClothingType;
using G = fbs::clothing::ClothingGroupType;
using E = ClothingTypeExtensions;

// The properties of each clothing type, by value: group, then one letter per
// property that holds (h head, f face, o on head, n neck, b body, t top,
// m bottom, u full body, k back, d deselectable, s stackable), then the
// linked type when it is another.
const char* const Table[32] = {
    "Accessory ds",
    "Extras hfds",
    "Skin",
    "FullBody u",
    "Accessory hnds",
    "Eyes hf",
    "Eyebrows hf FaceHair",
    "Eyebrows hfds Eyebrow",
    "Extras hfds",
    "Accessory hfds",
    "Accessory ds",
    "HairBack hok",
    "Hair ho HairBack",
    "Accessory ds",
    "Accessory hods",
    "Extras ds",
    "Mouth hf",
    "Accessory hnds",
    "Nose hf",
    "Bottom m",
    "Top t",
    "Shoe d",
    "Bottom m",
    "Bottom m",
    "Accessory ds",
    "Accessory bds",
    "FullBody u",
    "Shoe ds",
    "Aura ds",
    "Accessory t",
    "Accessory",
    "Accessory",
};

// Finds a group by its generated name. It throws on an unknown one, so a misspelt row in Table
// fails the test instead of being compared with some default.
G GroupNamed(const std::string& name) {
    for (G group : fbs::clothing::EnumValuesClothingGroupType())
        if (name == fbs::clothing::EnumNameClothingGroupType(group))
            return group;
    throw std::runtime_error("no group " + name);
}

TEST(ClothingTypes, EveryTypeAnswersByTheTable) {
    // The value is the row index, so the rows of Table must stay in enum order.
    for (int value = 0; value < 32; ++value) {
        const auto type = static_cast<T>(value);
        SCOPED_TRACE(fbs::clothing::EnumNameClothingType(type));
        std::istringstream row(Table[value]);
        std::string group, flags, linked;
        row >> group;
        // Flags are lower case and type names start with a capital, so the second word shows which
        // it is. "Hair ho HairBack" gives flags "ho" and link "HairBack"; "Skin" has no second
        // word, so both stay empty.
        if (row >> flags && !std::islower(static_cast<unsigned char>(flags[0]))) {
            linked = flags;
            flags.clear();
        } else {
            row >> linked;
        }
        const auto has = [&](char c) { return flags.find(c) != std::string::npos; };
        EXPECT_EQ(E::ToClothingGroupType(type), GroupNamed(group));
        EXPECT_EQ(E::IsHeadItem(type), has('h'));
        EXPECT_EQ(E::IsFaceItem(type), has('f'));
        EXPECT_EQ(E::IsOnHeadItem(type), has('o'));
        EXPECT_EQ(E::IsNeckItem(type), has('n'));
        EXPECT_EQ(E::IsBodyItem(type), has('b'));
        EXPECT_EQ(E::IsTop(type), has('t'));
        EXPECT_EQ(E::IsBottom(type), has('m'));
        EXPECT_EQ(E::IsFullBody(type), has('u'));
        EXPECT_EQ(E::IsBack(type), has('k'));
        // One letter answers three questions: a back piece is also a linked one, and whatever is
        // not a back piece is a front one.
        EXPECT_EQ(E::IsLinked(type), has('k'));
        EXPECT_EQ(E::IsFront(type), !has('k'));
        EXPECT_EQ(E::IsDeselectable(type), has('d'));
        EXPECT_EQ(E::IsStackable(type), has('s'));
        // A row without a third word links to its own type. A name that matches no type throws, so
        // that a typing error in the table is not taken for a missing link.
        const T expectedLinked = linked.empty() ? type : [&] {
            for (T other : fbs::clothing::EnumValuesClothingType())
                if (linked == fbs::clothing::EnumNameClothingType(other))
                    return other;
            throw std::runtime_error("no type " + linked);
        }();
        EXPECT_EQ(E::ToLinkedType(type), expectedLinked);
    }
}

TEST(ClothingTypes, ValuesOutsideTheEnumerationAreFrontAccessories) {
    // -1 and 32 lie just outside the valid range of 0 to 31, and 127 is the largest value of a
    // signed byte. They must get plain answers, not an exception.
    for (int value : {-1, 32, 127}) {
        const auto type = static_cast<T>(value);
        EXPECT_EQ(E::ToClothingGroupType(type), G::Accessory);
        EXPECT_TRUE(E::IsFront(type));
        EXPECT_FALSE(E::IsHeadItem(type) || E::IsTop(type) || E::IsBack(type) || E::IsDeselectable(type) ||
                     E::IsStackable(type));
        EXPECT_EQ(E::ToLinkedType(type), type);
    }
}

TEST(ClothingGroups, TypesOfEachGroupInValueOrder) {
    // Copied into a vector so that contents and order can be compared in one step.
    const auto types = [](G group) {
        const auto span = ClothingGroupTypeExtensions::ToClothingTypes(group);
        return std::vector<T>(span.begin(), span.end());
    };
    EXPECT_EQ(types(G::Top), (std::vector<T>{T::Shirt}));
    EXPECT_EQ(types(G::Bottom), (std::vector<T>{T::Pants, T::Shorts, T::Skirt}));
    EXPECT_EQ(types(G::Eyebrows), (std::vector<T>{T::Eyebrow, T::FaceHair}));
    // All does not list every type; it is empty, like a group that has no types.
    EXPECT_TRUE(types(G::All).empty());
    EXPECT_TRUE(types(G::Effect).empty());
    EXPECT_TRUE(types(static_cast<G>(16)).empty());
    // Since All adds nothing, the sum counts each type once. A type left out of its group, or put
    // in two, would move it away from 32.
    std::size_t total = 0;
    for (G group : fbs::clothing::EnumValuesClothingGroupType())
        total += types(group).size();
    EXPECT_EQ(total, 32u);
}

TEST(ClothingGroups, DisplayNames) {
    EXPECT_EQ(ClothingGroupTypeExtensions::DisplayName(G::All), Strings::all);
    EXPECT_EQ(ClothingGroupTypeExtensions::DisplayName(G::Eyebrows), Strings::eyebrow_facehair);
    EXPECT_EQ(ClothingGroupTypeExtensions::DisplayName(G::Accessory), Strings::accessories);
    EXPECT_EQ(ClothingGroupTypeExtensions::DisplayName(G::Aura), Strings::auras);
    // Effect is a named group but has no display name, so it is refused in the same way as the
    // bare value 16.
    for (G group : {G::Effect, static_cast<G>(16)}) {
        // EXPECT_THROW would not give access to the exception, whose parameter name is checked
        // too. ADD_FAILURE is reached only if nothing was thrown.
        try {
            ClothingGroupTypeExtensions::DisplayName(group);
            ADD_FAILURE();
        } catch (const base::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "type");
        }
    }
}

TEST(ClothingGroups, TheClosetFiltersByTwelveGroups) {
    // Comparing arrays fixes the order as well as the members. Skin, HairBack, Aura and Effect are
    // groups too, but are not offered as filters.
    EXPECT_EQ(Constants::FilterTypeGroups(),
              (std::array<G, 12>{G::All, G::Accessory, G::Bottom, G::Extras, G::Eyes, G::Eyebrows,
                                 G::FullBody, G::Hair, G::Mouth, G::Nose, G::Shoe, G::Top}));
}

TEST(ItemTraits, KeepTheirNameAndRarity) {
    const ItemTrait trait("sparkles", ItemRarity::Epic);
    EXPECT_EQ(trait.Name(), "sparkles");
    EXPECT_EQ(trait.Rarity(), ItemRarity::Epic);
}

}  // namespace
}  // namespace ql
