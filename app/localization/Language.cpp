/*
 * Builds a selectable language from a string table: the table's name gives the code, the code
 * gives the culture, and the culture gives the display name. The constructor does all of this
 * once, so the accessors and the code comparison only read finished fields.
 */
#include "app/localization/Language.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

#include "base/Exceptions.h"

namespace ql {

namespace {

// std::tolower is undefined for negative values, hence the cast to unsigned char first.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string RemoveParenthesised(const std::string& name) {
    // Compiled once, on the first call, and shared by later ones.
    static const auto pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                           Language::LanguageNameRegex.data(),
                                           static_cast<int32_t>(Language::LanguageNameRegex.size()))),
                                       0, error, status));
    }();
    if (!pattern) {
        return name;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must outlive the matcher.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(name);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString(), status);
    std::string out;
    replaced.toUTF8String(out);
    return U_SUCCESS(status) ? out : name;
}

}  // namespace

Language::Language(std::shared_ptr<const StringTable> table) : _table(std::move(table)) {
    const std::string& name = _table->Name();
    size_t dash = name.find('-');
    // Only the first dash splits, so a region stays in the code: a table named "Strings-pt-BR"
    // gives "pt-br".
    _code = dash == std::string::npos ? "??" : name.substr(dash + 1);
    std::transform(_code.begin(), _code.end(), _code.begin(), Lower);
    _culture =
        CultureInfo::CreateSpecificCulture(_code == "??" ? std::string_view() : std::string_view(_code));
    if (_code == "??" || !_culture) {
        throw base::InvalidOperationException("Missing culture for language code '" + _code.substr(0, 2) +
                                              "'");
    }
    std::string native = _culture->NativeName();
    std::string language = _culture->TwoLetterISOLanguageName();
    bool hasVariants = std::find(LanguageCodesWithVariants.begin(), LanguageCodesWithVariants.end(),
                                 language) != LanguageCodesWithVariants.end();
    // "Deutsch (Deutschland)" becomes "Deutsch", while Portuguese keeps its region so that its
    // variants can be told apart.
    _displayName = hasVariants ? native : RemoveParenthesised(native);
}

bool Language::CompareLanguageCode(std::string_view code) const {
    auto equalIgnoringCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
    };
    if (equalIgnoringCase(code, _code)) {
        return true;
    }
    // For the code "pt-br" this compares "br" with the first two characters of the argument, so
    // "BR" matches.
    return _code.size() > 3 && code.size() >= 2 &&
           equalIgnoringCase(std::string_view(_code).substr(3, 2), code.substr(0, 2));
}

}  // namespace ql
