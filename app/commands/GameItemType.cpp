/*
 * Converts item kinds to text and back through one name table. Values without a name travel as
 * decimal text, so each value of the byte survives the round trip: 40 becomes "40" and parses to
 * 40 again.
 */
#include "app/commands/GameItemType.h"

#include <array>
#include <charconv>

namespace ql {

namespace {

// The index is the enum's number, so entries must keep the enum's order without gaps; a new member
// needs its name at the same position.
constexpr std::array<std::string_view, 32> kNames = {
    "Unknown",         "Clothing",    "Gold",         "Bubbles",        "Grab",          "Emote",
    "Collectible",     "Furniture",   "Trophy",       "GiftPack",       "VIP",           "BlackBox",
    "Badge",           "Mystery",     "EventTicket",  "Energy",         "LuckyTokens",   "Chips",
    "RandomChest",     "Xp",          "SpecificGrab", "PromoTokens",    "TidePassStars", "RoomBoostTokens",
    "RoomVoiceTokens", "TesselCoins", "Cash",         "CustomCurrency", "Pet",           "ProfileBackground",
    "WorldProduct",    "Container",
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, independent of the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

std::string GameItemTypeName(GameItemType type) {
    const auto value = static_cast<std::size_t>(type);
    return value < kNames.size() ? std::string(kNames[value]) : std::to_string(value);
}

std::optional<GameItemType> ParseGameItemType(std::string_view text) {
    // A leading digit settles that the text is a number; "-1" goes on to the names and matches
    // none.
    if (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Rejects trailing characters and values beyond the byte, so "7x" and "256" give nothing
        // instead of being cut to fit.
        if (error != std::errc() || end != text.data() + text.size() || value > 255)
            return std::nullopt;
        return static_cast<GameItemType>(value);
    }
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (EqualsIgnoringCase(text, kNames[i]))
            return static_cast<GameItemType>(i);
    return std::nullopt;
}

}  // namespace ql
