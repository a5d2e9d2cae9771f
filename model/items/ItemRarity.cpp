/*
 * Maps an item rarity to its wire value, style class, label, colours and analytics name, and tests
 * it against masks. The functions keep no changing state of their own, and most are switches over
 * the seven rarities. The colour functions build on one another: the progress bar falls back to
 * the background colour and ToColor to the text colour, so a change to either base also shows in
 * the function above it. Most mappings throw for an unknown number, but the wire conversions,
 * Contains, IsHigh and AnalyticsName accept one.
 */
#include "model/items/ItemRarity.h"

#include <array>

#include "app/localization/Strings.h"
#include "app/palettes/LightMode.h"
#include "app/palettes/Rarities.h"
#include "base/Exceptions.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// Mythical is 6, so this is 7. It holds only while the numbers run from 0 without gaps and
// Mythical stays last; a rarity added above it needs this line, InRange and the class list changed
// too.
constexpr int RarityCount = static_cast<int>(ItemRarity::Mythical) + 1;

bool InRange(ItemRarity rarity) {
    return rarity >= ItemRarity::None && rarity <= ItemRarity::Mythical;
}

// Being noreturn, it can end the switches below without a return value. Those switches have no
// default, so a compiler can warn when a new rarity is not handled.
[[noreturn]] void ThrowNotImplemented(ItemRarity rarity) {
    throw base::NotImplementedException("ItemRarity " + std::to_string(static_cast<int>(rarity)) +
                                        " has no mapping.");
}

}  // namespace

fbs::item::ItemRarity ItemRarityExtensions::ToFlatBuffer(ItemRarity rarity) {
    return static_cast<fbs::item::ItemRarity>(static_cast<int8_t>(rarity));
}

ItemRarity ItemRarityExtensions::FromFlatBuffer(fbs::item::ItemRarity rarity) {
    // The number is not checked here. An unknown wire value such as 9 passes through, and fails
    // only when a mapping such as ToUss or ToTextColor is asked for it.
    return static_cast<ItemRarity>(static_cast<int8_t>(rarity));
}

bool ItemRarityExtensions::Contains(ItemRarityMask mask, ItemRarity rarity) {
    // For the mask Rare | Epic, which is 8 + 16 = 24, Epic gives bit 4 and 24 >> 4 is 1, so it is
    // contained. None gives bit 0, which is not set in All. The modulo keeps the shift below 32,
    // as a longer one would be undefined.
    const unsigned bit = static_cast<unsigned>(rarity) % 32u;
    return (static_cast<uint32_t>(mask) >> bit) & 1u;
}

bool ItemRarityExtensions::IsHigh(ItemRarity rarity) {
    return rarity > ItemRarity::Rare;
}

const std::string& ItemRarityExtensions::ToUss(ItemRarity rarity) {
    // The list is static because a reference into it is returned. Its order must follow the
    // numbers of the rarities.
    static const std::array<std::string, RarityCount> classes{
        "rarity-none", "rarity-common",    "rarity-uncommon", "rarity-rare",
        "rarity-epic", "rarity-legendary", "rarity-mythical"};
    // This has to come before the indexing, where a negative rarity would turn into a huge index.
    if (!InRange(rarity))
        throw base::ArgumentOutOfRangeException(base::Parameter{"rarity"});
    return classes[static_cast<std::size_t>(rarity)];
}

LocalizedString ItemRarityExtensions::ToLocalizedString(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::None:
            return LocalizedString::None;
        case ItemRarity::Common:
            return Strings::rarity_common;
        case ItemRarity::Uncommon:
            return Strings::rarity_uncommon;
        case ItemRarity::Rare:
            return Strings::rarity_rare;
        case ItemRarity::Epic:
            return Strings::rarity_epic;
        case ItemRarity::Legendary:
            return Strings::rarity_legendary;
        case ItemRarity::Mythical:
            return Strings::rarity_mythical;
    }
    ThrowNotImplemented(rarity);
}

engine::Color ItemRarityExtensions::ToBackgroundColor(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::None:
        case ItemRarity::Common:
            return Rarities::CommonDark();
        case ItemRarity::Uncommon:
            return Rarities::UncommonDark();
        case ItemRarity::Rare:
            return Rarities::RareDark();
        case ItemRarity::Epic:
            return Rarities::Epic();
        case ItemRarity::Legendary:
            return Rarities::Legendary();
        case ItemRarity::Mythical:
            return Rarities::Mythical();
    }
    ThrowNotImplemented(rarity);
}

engine::Color ItemRarityExtensions::ToProgressBarColor(ItemRarity rarity) {
    // Only Rare and Mythical have bar colours of their own. The others, unknown numbers included,
    // go to ToBackgroundColor, which throws for the unknown ones.
    switch (rarity) {
        case ItemRarity::Rare:
            // A light-mode bar takes the dark palette's Rare, the background keeps RareDark.
            return LightMode::IsEnabled() ? DarkRarities::Rare : Rarities::RareDark();
        case ItemRarity::Mythical:
            return Rarities::MythicalProgress();
        default:
            return ToBackgroundColor(rarity);
    }
}

// Differs from the background up to Rare, where text takes the plain shade and the background the
// dark one. From Epic on, both use the same colour.
engine::Color ItemRarityExtensions::ToTextColor(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::None:
        case ItemRarity::Common:
            return Rarities::Common();
        case ItemRarity::Uncommon:
            return Rarities::Uncommon();
        case ItemRarity::Rare:
            return Rarities::Rare();
        case ItemRarity::Epic:
            return Rarities::Epic();
        case ItemRarity::Legendary:
            return Rarities::Legendary();
        case ItemRarity::Mythical:
            return Rarities::Mythical();
    }
    ThrowNotImplemented(rarity);
}

engine::Color ItemRarityExtensions::ToColor(ItemRarity rarity) {
    // Mythical is the one rarity whose colour differs from ToTextColor here.
    if (rarity == ItemRarity::Mythical)
        return Rarities::MythicalText();
    return ToTextColor(rarity);
}

std::string ItemRarityExtensions::AnalyticsName(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::None:
            return "None";
        case ItemRarity::Common:
            return "Common";
        case ItemRarity::Uncommon:
            return "Uncommon";
        case ItemRarity::Rare:
            return "Rare";
        case ItemRarity::Epic:
            return "Epic";
        case ItemRarity::Legendary:
            return "Legendary";
        // An unknown number gets a name here instead of an exception, unlike in the label and
        // colour mappings.
        default:
            return "Other";
    }
}

}  // namespace ql
