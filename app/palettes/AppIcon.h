/*
 * Gives each app icon a fixed number, from 0 to 24 without a gap.
 */
#pragma once

namespace ql {

// The alternate app icons the app-icon settings offer.
enum class AppIcon : int {
    Default = 0,
    MaterialGold = 1,
    MaterialSilver = 2,
    MaterialRosegold = 3,
    MaterialBlacklight = 4,
    // The Stylized digits run against the values: Stylized7 is 5 and Stylized1 is 11, so the digit
    // is not the value.
    Stylized7 = 5,
    Stylized6 = 6,
    Stylized5 = 7,
    Stylized4 = 8,
    Stylized3 = 9,
    Stylized2 = 10,
    Stylized1 = 11,
    InvertedDragonfruit = 12,
    Dragonfruit = 13,
    InvertedBanana = 14,
    Banana = 15,
    InvertedMint = 16,
    Mint = 17,
    InvertedUbe = 18,
    Ube = 19,
    InvertedStrawberry = 20,
    Strawberry = 21,
    InvertedTangerine = 22,
    Tangerine = 23,
    Old = 24,
};

}  // namespace ql
