#pragma once

#include <cstdint>
#include <string>

namespace fbs::item {
enum class ItemRarity : int8_t;
}  // namespace fbs::item

namespace ql {

namespace engine {
struct Color;
}  // namespace engine

struct LocalizedString;

// The numeric order is the rarity order; None marks the default items every
// avatar has. The wire enumeration has the same names and numbers.
enum class ItemRarity : int32_t {
    None = 0,
    Common = 1,
    Uncommon = 2,
    Rare = 3,
    Epic = 4,
    Legendary = 5,
    Mythical = 6
};

// One bit per rarity, the rarity's number being the bit; All leaves None out.
enum class ItemRarityMask : int32_t {
    None = 0,
    Common = 1 << 1,
    Uncommon = 1 << 2,
    Rare = 1 << 3,
    Epic = 1 << 4,
    Legendary = 1 << 5,
    Mythical = 1 << 6,
    All = Common | Uncommon | Rare | Epic | Legendary | Mythical
};

class ItemRarityExtensions {
public:
    static fbs::item::ItemRarity ToFlatBuffer(ItemRarity rarity);
    static ItemRarity FromFlatBuffer(fbs::item::ItemRarity rarity);

    // The rarity's bit, its number taken modulo 32.
    static bool Contains(ItemRarityMask mask, ItemRarity rarity);
    // Above Rare.
    static bool IsHigh(ItemRarity rarity);

    // "rarity-" and the lower-cased name; throws ArgumentOutOfRangeException
    // outside None..Mythical.
    static const std::string& ToUss(ItemRarity rarity);

    // The remaining mappings throw NotImplementedException outside
    // None..Mythical. None has an empty label and is coloured like Common.
    static LocalizedString ToLocalizedString(ItemRarity rarity);
    static engine::Color ToBackgroundColor(ItemRarity rarity);
    static engine::Color ToProgressBarColor(ItemRarity rarity);
    static engine::Color ToTextColor(ItemRarity rarity);
    static engine::Color ToColor(ItemRarity rarity);

    // "None" to "Legendary"; "Other" above, Mythical included.
    static std::string AnalyticsName(ItemRarity rarity);
};

}  // namespace ql
