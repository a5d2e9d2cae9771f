#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The kind of an item, numbered as the protocol numbers it. Any value of the
// byte may travel; the named ones are those below.
enum class GameItemType : std::uint8_t {
    Unknown = 0,
    Clothing = 1,
    Gold = 2,
    Bubbles = 3,
    Grab = 4,
    Emote = 5,
    Collectible = 6,
    Furniture = 7,
    Trophy = 8,
    GiftPack = 9,
    VIP = 10,
    BlackBox = 11,
    Badge = 12,
    Mystery = 13,
    EventTicket = 14,
    Energy = 15,
    LuckyTokens = 16,
    Chips = 17,
    RandomChest = 18,
    Xp = 19,
    SpecificGrab = 20,
    PromoTokens = 21,
    TidePassStars = 22,
    RoomBoostTokens = 23,
    RoomVoiceTokens = 24,
    TesselCoins = 25,
    Cash = 26,
    CustomCurrency = 27,
    Pet = 28,
    ProfileBackground = 29,
    WorldProduct = 30,
    Container = 31,
};

// The member's name ("Clothing"); the number as text for an unnamed value.
std::string GameItemTypeName(GameItemType type);

// A member name in any letter case ("clothing", "EMOTE") or a decimal number
// of the byte's range ("7"); nothing for any other text.
std::optional<GameItemType> ParseGameItemType(std::string_view text);

}  // namespace ql
