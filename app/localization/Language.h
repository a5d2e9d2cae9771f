#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app/globalization/CultureInfo.h"
#include "app/localization/StringTable.h"

namespace ql {

// One selectable language of a localization database, made from one string
// table. Immutable once made.
class Language {
public:
    static constexpr std::string_view LanguageNameRegex = R"((\s*\([^\(\)]*\)\s*))";
    static constexpr std::array<std::string_view, 1> LanguageCodesWithVariants = {"pt"};

    // Code = the table name's part after its first "-", lower-cased ("??"
    // without one). Throws InvalidOperationException "Missing culture for
    // language code '<first two characters>'" when the platform has no
    // culture for the code.
    explicit Language(std::shared_ptr<const StringTable> table);

    const std::string& Code() const { return _code; }
    const CultureInfo& Culture() const { return *_culture; }
    const std::shared_ptr<const CultureInfo>& CulturePtr() const { return _culture; }
    const std::string& Name() const { return _culture->Name(); }
    // The culture's native name; without its parenthesised region unless the
    // language has regional variants (Portuguese).
    const std::string& DisplayName() const { return _displayName; }
    const StringTable& Strings() const { return *_table; }
    const std::shared_ptr<const StringTable>& StringsPtr() const { return _table; }
    bool IsRTL() const { return _table->IsRTL(); }

    // True when code equals Code ignoring case, or when Code is longer than
    // three characters and its fourth and fifth equal the first two of code
    // (pt-br matches br).
    bool CompareLanguageCode(std::string_view code) const;

private:
    std::shared_ptr<const StringTable> _table;
    std::string _code;
    std::shared_ptr<const CultureInfo> _culture;
    std::string _displayName;
};

}  // namespace ql
