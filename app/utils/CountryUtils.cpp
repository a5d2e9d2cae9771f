/*
 * Turns a two- or three-letter country code into an upper-case two-letter one. Input is checked
 * for length and letters first; two letters are then returned as they are, while three are looked
 * up in a map derived from the known cultures.
 */
#include "app/utils/CountryUtils.h"

#include <cctype>
#include <map>

#include "app/globalization/CultureInfo.h"
#include "app/globalization/RegionInfo.h"

namespace ql {

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast matters because toupper is undefined for negative char values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

const std::map<std::string, std::string>& ThreeLetterToTwoLetter() {
    // A function-local static is initialized once even if several threads arrive together, and is
    // only read afterwards.
    static const std::map<std::string, std::string> map = [] {
        std::map<std::string, std::string> m;
        for (const auto& culture : CultureInfo::GetSpecificCultures()) {
            RegionInfo region(culture->RegionName());
            if (region.IsValid() && !region.ThreeLetterISORegionName().empty()) {
                // The first region of each three-letter code wins.
                m.emplace(region.ThreeLetterISORegionName(), region.TwoLetterISORegionName());
            }
        }
        return m;
    }();
    return map;
}

}  // namespace

std::optional<std::string> CountryUtils::NormalizeCountryCode(std::string_view countryCode) {
    if (countryCode.size() < 2 || countryCode.size() > 3) {
        return std::nullopt;
    }
    for (char c : countryCode) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return std::nullopt;
        }
    }
    std::string upper = Upper(countryCode);
    // Two letters are not checked against any region, so "zz" gives "ZZ"; "usa" becomes "USA" and
    // needs an entry in the map.
    if (upper.size() == 2) {
        return upper;
    }
    const auto& map = ThreeLetterToTwoLetter();
    auto it = map.find(upper);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace ql
