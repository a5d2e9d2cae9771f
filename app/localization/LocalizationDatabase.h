#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/localization/Language.h"
#include "app/localization/LocalizedString.h"
#include "app/localization/LocalizedValue.h"
#include "app/localization/StringIndex.h"
#include "app/localization/StringStyles.h"
#include "app/localization/StringTable.h"

namespace ql {

// Turns localization keys into the texts of the current language. Holds the
// string tables of every shipped language, the ordered key index and the
// styles of the keys; Load builds a jump table with one slot per key, so a
// lookup by index is one array access with the language fallback and the
// style lookup already resolved.
//
// Main thread only: formatting shares one buffer and the lazily made
// languages are not guarded. Tables are shared, immutable and outlive nothing
// in particular; the database keeps them alive.
class LocalizationDatabase {
public:
    LocalizationDatabase(std::shared_ptr<const StringIndex> index,
                         std::shared_ptr<const StringTable> defaultStrings,
                         std::vector<std::shared_ptr<const StringTable>> strings,
                         std::shared_ptr<const StringStyles> styles);

    const StringIndex* Index() const { return _index.get(); }
    const StringStyles* Styles() const { return _styles.get(); }

    // Made from the default table on first use, then kept; null without a
    // default table.
    std::shared_ptr<const ql::Language> DefaultLanguage();
    // The first other table declaring the device's system language, else the
    // default language; worked out on first use, then kept.
    std::shared_ptr<const ql::Language> SystemLanguage();
    // The current language; null before Load and after Unload.
    const std::shared_ptr<const ql::Language>& Language() const { return _language; }
    // The current language's culture; null when no language is loaded.
    const CultureInfo* Culture() const { return _language ? &_language->Culture() : nullptr; }
    // The default language first, then one per other table, in order.
    const std::vector<std::shared_ptr<const ql::Language>>& Languages() const { return _languages; }

    // The first language whose code equals the lower-cased code; the default
    // language when none does.
    std::shared_ptr<const ql::Language> FindLanguage(std::string_view code) const;

    // Builds the run-time state for that language, replacing any earlier one
    // and its run-time keys. Throws InvalidOperationException when a table's
    // name yields no language, or when no language is found at all.
    void Load(std::string_view code);
    void Unload();
    bool IsLoaded() const { return _loaded; }

    // The key's text with its arguments and styles. "" for None, when not
    // loaded and for an index that this database never handed out. Throws
    // InvalidOperationException for a key with plural forms.
    std::string Format(LocalizedString lstr, const LocalizedValue& p1 = LocalizedValue::None,
                       const LocalizedValue& p2 = LocalizedValue::None,
                       const LocalizedValue& p3 = LocalizedValue::None,
                       const LocalizedValue& p4 = LocalizedValue::None,
                       const LocalizedValue& p5 = LocalizedValue::None,
                       const LocalizedValue& p6 = LocalizedValue::None,
                       const LocalizedValue& p7 = LocalizedValue::None) const;

    // The plural form for count, with the count as argument 1.
    std::string FormatPlural(LocalizedString lstr, double count,
                             const LocalizedValue& p2 = LocalizedValue::None,
                             const LocalizedValue& p3 = LocalizedValue::None,
                             const LocalizedValue& p4 = LocalizedValue::None,
                             const LocalizedValue& p5 = LocalizedValue::None) const;

    // The key's index by name. With add, an unknown key becomes a run-time key
    // whose text is "_" + the key in upper case + "_" (the call still returns
    // false); later calls find it. Without a loaded database nothing is added.
    bool TryGetString(std::string_view key, LocalizedString& result, bool add = true);

private:
    struct JumpTableEntry {
        const StringTable* Table = nullptr;
        const StringTable::Entry* Entry = nullptr;
        int StyleIndex = -1;
    };

    const JumpTableEntry* FindJump(LocalizedString lstr, const std::string*& runTimeValue) const;

    std::shared_ptr<const StringIndex> _index;
    std::shared_ptr<const StringTable> _defaultStrings;
    std::vector<std::shared_ptr<const StringTable>> _strings;
    std::shared_ptr<const StringStyles> _styles;

    std::unordered_map<std::string, int> _indexByKey;
    std::vector<JumpTableEntry> _jump;
    std::shared_ptr<const ql::Language> _defaultLanguage;
    std::shared_ptr<const ql::Language> _systemLanguage;
    std::shared_ptr<const ql::Language> _language;
    std::vector<std::shared_ptr<const ql::Language>> _languages;
    std::vector<std::string> _runTimeValues;
    bool _loaded = false;
};

}  // namespace ql
