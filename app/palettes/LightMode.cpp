/*
 * Translates the colour tags of rich text from the dark palette to the light one, and gives app
 * icons their asset and analytics names. FixColorTags finds tags with one shared regular
 * expression and looks their digits up in a table that Hex and GenerateColorSwaps derive from the
 * fixed dark and light constants. The current mode only decides whether text is rewritten at all,
 * so the kept table stays valid when the appearance changes. The icon functions are independent of
 * this and index two parallel tables.
 */
#include "app/palettes/LightMode.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "app/palettes/AppIconExtensions.h"
#include "app/palettes/AppearanceManager.h"
#include "app/palettes/Verevera.h"

namespace ql {

namespace {

// Forms the six digits used as a swap key or value. Alpha is dropped, so a translucent variant
// would give the same key as its opaque colour. Dark Whitefish {0.937, 0.929, 1.0} scales to about
// 238.9, 236.9 and 255, rounds to 239, 237 and 255, and becomes EFEDFF.
std::string Hex(const engine::Color& c) {
    auto channel = [](float v) {
        // Nearest, halves to even: the default rounding mode.
        const float scaled = std::nearbyint(v * 255.0f);
        // Components outside 0 to 1 are held to 0 to 255, which keeps both four-bit halves valid
        // as indexes into kDigits.
        return static_cast<int>(std::clamp(scaled, 0.0f, 255.0f));
    };
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int v : {channel(c.r), channel(c.g), channel(c.b)}) {
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
    return out;
}

std::map<std::string, std::string> GenerateColorSwaps() {
    using D = DarkVerevera;
    using L = LightVerevera;
    // The keys must stay distinct after rounding, because emplace keeps the first entry and
    // silently ignores a later one with an equal key. The last pair, for example, maps 010104 to
    // F8F8F8.
    const std::pair<engine::Color, engine::Color> pairs[] = {
        {D::Whitefish, L::Whitefish}, {D::Bonito, L::Bonito},   {D::Mackerel, L::Mackerel},
        {D::Anchovy, L::Anchovy},     {D::Salmon, L::Salmon},   {D::Tuna, L::Tuna},
        {D::Catfish, L::Catfish},     {D::Eelfish, L::Eelfish}, {D::Eel, L::Eel},
        {D::Blackfish, L::Blackfish},
    };
    std::map<std::string, std::string> swaps;
    for (const auto& [dark, light] : pairs)
        swaps.emplace(Hex(dark), Hex(light));
    return swaps;
}

// The group takes exactly six digits before the optional alpha is tried, so <#EFEDFF> keeps its
// own final FF and <#EFEDFFFF> loses only the last two. The static avoids recompiling the pattern
// and outlives the iterators, which hold a pointer to it.
const std::regex& ColorRegex() {
    static const std::regex regex("<(?:color=)?#([0-9a-fA-F]{6})(?:FF)?>");
    return regex;
}

}  // namespace

bool LightMode::IsEnabled() {
    return AppearanceManager::IsLightModeEnabled();
}

// Both tables it is built from are constants, so the mode at the time of the first call does not
// matter.
const std::map<std::string, std::string>& LightMode::ColorSwaps() {
    static const std::map<std::string, std::string> swaps = GenerateColorSwaps();
    return swaps;
}

std::string LightMode::FixColorTags(const std::string& darkModeText) {
    if (!IsEnabled() || darkModeText.empty())
        return darkModeText;
    const auto& swaps = ColorSwaps();
    std::string out;
    out.reserve(darkModeText.size());
    auto begin = darkModeText.cbegin();
    // End of the input already copied or replaced. Output is never scanned again, so a swapped
    // colour cannot be swapped twice.
    auto last = begin;
    for (std::sregex_iterator it(begin, darkModeText.cend(), ColorRegex()), end; it != end; ++it) {
        const auto& match = *it;
        out.append(last, match[0].first);
        const std::string digits = match[1].str();
        // A miss still normalises the tag: <#FF0000> comes out as <color=#FF0000>.
        auto swap = swaps.find(digits);
        out += "<color=#";
        out += swap == swaps.end() ? digits : swap->second;
        out += '>';
        last = match[0].second;
    }
    // Without a match, last is still at the start and this copies the whole text.
    out.append(last, darkModeText.cend());
    return out;
}

// The enum's numeric value is the index, so reordering AppIcon means reordering this table and the
// one in AnalyticsName alike. Value 5 gives app_icon_stylized_07; a value outside 0 to 24 gives
// the bare prefix.
std::string AppIconExtensions::ToAddressableName(AppIcon appIcon) {
    static constexpr const char* kAssets[] = {"default",
                                              "material_gold",
                                              "material_silver",
                                              "material_rosegold",
                                              "material_blacklight",
                                              "stylized_07",
                                              "stylized_06",
                                              "stylized_05",
                                              "stylized_04",
                                              "stylized_03",
                                              "stylized_02",
                                              "stylized_01",
                                              "inverted_dragonfruit",
                                              "dragonfruit",
                                              "inverted_banana",
                                              "banana",
                                              "inverted_mint",
                                              "mint",
                                              "inverted_ube",
                                              "ube",
                                              "inverted_strawberry",
                                              "strawberry",
                                              "inverted_tangerine",
                                              "tangerine",
                                              "old"};
    const int i = static_cast<int>(appIcon);
    std::string name = "app_icon_";
    if (i >= 0 && i < static_cast<int>(std::size(kAssets)))
        name += kAssets[i];
    return name;
}

// Uses the same order as the asset table, so value 5 is Stylized7 here. An out-of-range value
// gives an empty string.
std::string AppIconExtensions::AnalyticsName(AppIcon appIcon) {
    static constexpr const char* kNames[] = {"Default",
                                             "MaterialGold",
                                             "MaterialSilver",
                                             "MaterialRosegold",
                                             "MaterialBlacklight",
                                             "Stylized7",
                                             "Stylized6",
                                             "Stylized5",
                                             "Stylized4",
                                             "Stylized3",
                                             "Stylized2",
                                             "Stylized1",
                                             "InvertedDragonfruit",
                                             "Dragonfruit",
                                             "InvertedBanana",
                                             "Banana",
                                             "InvertedMint",
                                             "Mint",
                                             "InvertedUbe",
                                             "Ube",
                                             "InvertedStrawberry",
                                             "Strawberry",
                                             "InvertedTangerine",
                                             "Tangerine",
                                             "Old"};
    const int i = static_cast<int>(appIcon);
    return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "";
}

}  // namespace ql
