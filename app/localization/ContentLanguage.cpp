/*
 * Turns a language code into a native display name; an empty code goes straight to the localized
 * fallback.
 */
#include "app/localization/ContentLanguage.h"

#include "app/globalization/CultureInfo.h"
#include "app/localization/Strings.h"

namespace ql {

std::string ContentLanguage::ParseDisplayName(std::string_view code) {
    if (!code.empty()) {
        if (auto culture = CultureInfo::GetCultureInfo(code)) {
            return culture->NativeName();
        }
    }
    return Strings::unknown.ToString();
}

}  // namespace ql
