#pragma once

#include <cstdint>

namespace ql {

// The in-game currencies, numbered as the protocol numbers them (which
// differs from GameItemType: Gold is 1 here).
enum class CurrencyType : std::uint8_t {
    Bubbles = 0,
    Gold = 1,
    Grab = 2,
    LuckyTokens = 3,
    Energy = 4,
    PromoTokens = 5,
    RoomBoostTokens = 6,
    RoomVoiceTokens = 7,
    TesselCoins = 8,
    Cash = 9,
    CustomCurrency = 10,
};

}  // namespace ql
