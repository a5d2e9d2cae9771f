#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fbs::clothing {
enum class ClothingType : int8_t;
enum class ClothingGroupType : int8_t;
}  // namespace fbs::clothing

namespace ql::Closet {

// The kinds of closet category: the avatar creator, search results, the
// wishlist, the user's own items, the closet shop, an outfit-of-the-day
// entry and another user's outfit.
enum class ClosetCategoryType : int32_t {
    Creator = 0,
    Search = 1,
    Wishlist = 2,
    MyItems = 3,
    Shop = 4,
    OOTD = 5,
    OutfitInspector = 6
};

// The closet's fixed tabs. Most show one clothing group; Brows and
// FacialHair share the Eyebrows group and are told apart by their clothing
// type.
enum class MyClosetTab : int32_t {
    NFT = 0,
    Looks = 1,
    Pets = 2,
    All = 3,
    Tops = 4,
    Bottoms = 5,
    OnePiece = 6,
    Auras = 7,
    Accessories = 8,
    Shoes = 9,
    Skin = 10,
    HairFront = 11,
    HairBack = 12,
    Eyes = 13,
    Brows = 14,
    Nose = 15,
    Mouth = 16,
    Freckles = 17,
    FacialHair = 18
};

// Between closet tabs, clothing groups and clothing types. The tab-taking
// functions throw ArgumentOutOfRangeException naming "tab" for a value
// outside MyClosetTab.
class NewClosetTabExtensions {
public:
    // The tab's name in the user's language.
    static std::string DisplayName(MyClosetTab tab);
    // None for the tabs that show no clothing group (NFT, Looks, Pets).
    static std::optional<fbs::clothing::ClothingGroupType> ToClothingGroupType(MyClosetTab tab);
    static bool IsClothingGroupTab(MyClosetTab tab);
    // Set only for the two tabs that share a group.
    static std::optional<fbs::clothing::ClothingType> ToClothingType(MyClosetTab tab);
    // The tab a piece of this type is filed under; none for effects and for
    // types without a tab. Never throws.
    static std::optional<MyClosetTab> ToMyClosetTab(fbs::clothing::ClothingType clothingType);
    // Whether the category's items can be filtered: the creator, the user's
    // items, the shop and an outfit-of-the-day entry.
    static bool SupportsFiltering(ClosetCategoryType type);
};

}  // namespace ql::Closet
