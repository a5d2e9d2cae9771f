/*
 * Maps closet tabs to names, clothing groups and clothing types through one constant table, and
 * maps clothing types back to tabs. Lookups by tab go through RowOf, which uses the tab's value as
 * the row index, so the rows must stay in enum order. The way back searches the same table by
 * group, except for the Eyebrows group, which two tabs share and which is settled by type.
 */
#include "model/items/closet/MyClosetTab.h"

#include <array>

#include "app/localization/LocalizedString.h"
#include "app/localization/Strings.h"
#include "base/Exceptions.h"
#include "model/items/ClothingTypes.h"
#include "protocol/Models_generated.h"

namespace ql::Closet {

namespace {

using G = ClothingGroupType;
using T = ClothingType;

// A row without a group is a tab that shows no clothing group. A row with a type covers just that
// type of its group, and the reverse search by group skips it.
struct TabRow {
    MyClosetTab Tab;
    LocalizedString Name;
    std::optional<ClothingGroupType> Group;
    std::optional<ClothingType> Type;
};

// By tab value.
constexpr std::array<TabRow, 19> Rows{{
    {MyClosetTab::NFT, Strings::closet_category_nft, std::nullopt, std::nullopt},
    {MyClosetTab::Looks, Strings::closet_category_looks, std::nullopt, std::nullopt},
    {MyClosetTab::Pets, Strings::closet_category_pets, std::nullopt, std::nullopt},
    {MyClosetTab::All, Strings::closet_category_all, G::All, std::nullopt},
    {MyClosetTab::Tops, Strings::closet_category_tops, G::Top, std::nullopt},
    {MyClosetTab::Bottoms, Strings::closet_category_bottoms, G::Bottom, std::nullopt},
    {MyClosetTab::OnePiece, Strings::closet_category_onepiece, G::FullBody, std::nullopt},
    {MyClosetTab::Auras, Strings::closet_category_auras, G::Aura, std::nullopt},
    {MyClosetTab::Accessories, Strings::closet_category_accessories, G::Accessory, std::nullopt},
    {MyClosetTab::Shoes, Strings::closet_category_shoes, G::Shoe, std::nullopt},
    {MyClosetTab::Skin, Strings::closet_category_skin, G::Skin, std::nullopt},
    {MyClosetTab::HairFront, Strings::closet_category_hairfront, G::Hair, std::nullopt},
    {MyClosetTab::HairBack, Strings::closet_category_hairback, G::HairBack, std::nullopt},
    {MyClosetTab::Eyes, Strings::closet_category_eyes, G::Eyes, std::nullopt},
    {MyClosetTab::Brows, Strings::closet_category_brows, G::Eyebrows, T::Eyebrow},
    {MyClosetTab::Nose, Strings::closet_category_nose, G::Nose, std::nullopt},
    {MyClosetTab::Mouth, Strings::closet_category_mouth, G::Mouth, std::nullopt},
    {MyClosetTab::Freckles, Strings::closet_category_freckles, G::Extras, std::nullopt},
    {MyClosetTab::FacialHair, Strings::closet_category_facialhair, G::Eyebrows, T::FaceHair},
}};

// Checked at compile time because RowOf indexes without comparing the tab. If the Tops and Bottoms
// rows were swapped, index 4 would hold the value 5 and the build would stop. A new enumerator
// without a row is not noticed here; RowOf throws for it at run time.
constexpr bool RowsInValueOrder() {
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (static_cast<std::size_t>(Rows[i].Tab) != i)
            return false;
    return true;
}
static_assert(RowsInValueOrder());

const TabRow& RowOf(MyClosetTab tab) {
    // An enum variable can hold a value with no enumerator, such as one cast from an integer. The
    // signed conversion lets the check below catch negative values as well as those of 19 and up.
    const auto index = static_cast<int32_t>(tab);
    if (index < 0 || index >= static_cast<int32_t>(Rows.size()))
        throw base::ArgumentOutOfRangeException(base::Parameter{"tab"});
    return Rows[static_cast<std::size_t>(index)];
}

}  // namespace

std::string NewClosetTabExtensions::DisplayName(MyClosetTab tab) {
    return RowOf(tab).Name.ToString();
}

std::optional<ClothingGroupType> NewClosetTabExtensions::ToClothingGroupType(MyClosetTab tab) {
    return RowOf(tab).Group;
}

// The All tab counts as a group tab, since its row carries the group All.
bool NewClosetTabExtensions::IsClothingGroupTab(MyClosetTab tab) {
    return ToClothingGroupType(tab).has_value();
}

// Brows and FacialHair give the same group, so a caller that filters by group has to apply this
// type too in order to tell them apart.
std::optional<ClothingType> NewClosetTabExtensions::ToClothingType(MyClosetTab tab) {
    return RowOf(tab).Type;
}

std::optional<MyClosetTab> NewClosetTabExtensions::ToMyClosetTab(ClothingType clothingType) {
    // Effects change how the avatar looks without being clothes the user
    // picks from a tab; the type table files them with the accessories for
    // the outfit rules, so they are turned away before the group is read.
    if (clothingType == T::Effect)
        return std::nullopt;
    const ClothingGroupType group = ClothingTypeExtensions::ToClothingGroupType(clothingType);
    switch (group) {
        // Both rows of this group carry a type, so the search in the default branch would pass
        // them over; they have to be matched by hand. Another type in this group has no tab.
        case G::Eyebrows:
            if (clothingType == T::FaceHair)
                return MyClosetTab::FacialHair;
            if (clothingType == T::Eyebrow)
                return MyClosetTab::Brows;
            return std::nullopt;
        case G::Effect:
            return std::nullopt;
        default:
            // Rows without a group hold an empty optional, which equals no group, so NFT, Looks
            // and Pets cannot be returned. No two rows without a type share a group, so at most
            // one row fits: the group Top gives Tops, and a group without a row falls through to
            // none.
            for (const TabRow& row : Rows)
                if (row.Group == group && !row.Type)
                    return row.Tab;
            return std::nullopt;
    }
}

// Search, Wishlist and OutfitInspector fall to the default, as does a value outside the enum, so a
// new category cannot be filtered until it is listed here.
bool NewClosetTabExtensions::SupportsFiltering(ClosetCategoryType type) {
    switch (type) {
        case ClosetCategoryType::Creator:
        case ClosetCategoryType::MyItems:
        case ClosetCategoryType::Shop:
        case ClosetCategoryType::OOTD:
            return true;
        default:
            return false;
    }
}

}  // namespace ql::Closet
