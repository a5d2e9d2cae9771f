/*
 * Cuts the last part from a culture name or region code, upper-cases it and checks it against
 * ICU's country list; a failed check leaves all three names empty.
 */
#include "app/globalization/RegionInfo.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstring>

namespace ql {

namespace {

bool IsKnownRegion(const std::string& code) {
    for (const char* const* list = icu::Locale::getISOCountries(); *list != nullptr; ++list) {
        if (code == *list) {
            return true;
        }
    }
    return false;
}

}  // namespace

RegionInfo::RegionInfo(std::string_view name) {
    // Without a separator the whole name is taken, so "de-DE", "DE" and "de" all end up as "DE".
    std::string region(
        name.substr(name.find_last_of("-_") == std::string_view::npos ? 0 : name.find_last_of("-_") + 1));
    for (char& c : region) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (region.size() != 2 || !IsKnownRegion(region)) {
        return;
    }
    icu::Locale locale("", region.c_str());
    _twoLetter = region;
    _threeLetter = locale.getISO3Country();
    icu::UnicodeString display;
    locale.getDisplayCountry(icu::Locale::getEnglish(), display);
    display.toUTF8String(_displayName);
}

}  // namespace ql
