#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/localization/LocalizedStyle.h"
#include "app/localization/PluralRules.h"
#include "engine/SystemLanguage.h"

namespace ql {

// The texts of one language, pre-parsed into constants, argument slots and
// style marks, so that formatting is a loop over small records.
//
// Immutable once created. Formatting appends into one buffer per thread and
// keeps its grown capacity; the localization layer itself formats on the main
// thread only.
class StringTable {
public:
    enum class PartType : uint8_t { Constant = 0, BeginStyle = 1, EndStyle = 2, Param = 3 };

    struct Part {
        PartType Type = PartType::Constant;
        // Constant: position in the constants; BeginStyle/EndStyle: 1-based
        // style range of the key; Param: 1-based argument number (1 to 7).
        int32_t Index = 0;
    };
    struct Range {
        int32_t Index = 0;
        int32_t Count = 0;
    };
    struct Entry {
        std::string Id;
        // The text's range, or the first of Plurals consecutive plural forms.
        int32_t Index = 0;
        int32_t Plurals = 0;
    };

    // Makes and enables a table. name is the asset's name: the language code
    // for the plural rule is the part after its first "-" (all of it without
    // one), lower-cased. Throws ArgumentException for an unknown plural code
    // or for records that point outside the table.
    static std::shared_ptr<const StringTable> Create(std::string name, engine::SystemLanguage systemLanguage,
                                                     std::vector<std::string> constants,
                                                     std::vector<Part> parts, std::vector<Range> strings,
                                                     std::vector<Entry> entries, bool rtl);

    const std::string& Name() const { return _name; }
    engine::SystemLanguage SystemLanguage() const { return _systemLanguage; }
    bool IsRTL() const { return _rightToLeft; }
    PluralRules::PluralRuleDelegate PluralRule() const { return _pluralDelegate; }

    // The key's entry (a key listed twice keeps its last position), or false
    // and the empty entry (no id, index 0, no plural forms).
    bool TryGetEntry(std::string_view id, const Entry*& entry) const;

    std::string Format(const Range& range, const LocalizedStyle& style, std::string_view p1 = {},
                       std::string_view p2 = {}, std::string_view p3 = {}, std::string_view p4 = {},
                       std::string_view p5 = {}, std::string_view p6 = {}, std::string_view p7 = {}) const;

    // Throws InvalidOperationException for an entry with plural forms.
    std::string Format(const Entry& entry, const LocalizedStyle& style, std::string_view p1 = {},
                       std::string_view p2 = {}, std::string_view p3 = {}, std::string_view p4 = {},
                       std::string_view p5 = {}, std::string_view p6 = {}, std::string_view p7 = {}) const;

    // The form the plural rule picks for value, with value (formatted as a
    // whole number of the current culture) as argument 1.
    std::string FormatPlural(const Entry& entry, const LocalizedStyle& style, double value,
                             std::string_view p2 = {}, std::string_view p3 = {}, std::string_view p4 = {},
                             std::string_view p5 = {}) const;

private:
    StringTable() = default;

    std::string _name;
    engine::SystemLanguage _systemLanguage = engine::SystemLanguage::Unknown;
    std::vector<std::string> _constants;
    std::vector<Part> _parts;
    std::vector<Range> _strings;
    std::vector<Entry> _entries;
    bool _rightToLeft = false;
    std::map<std::string, int, std::less<>> _entriesById;
    PluralRules::PluralRuleDelegate _pluralDelegate = nullptr;
};

}  // namespace ql
