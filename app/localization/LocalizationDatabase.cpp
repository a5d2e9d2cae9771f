/*
 * Resolves localized string handles to text in the current language. Load makes a language for
 * each table, picks the current one and resolves each key to a table, an entry and a style, which
 * Format and FormatPlural later reach by index. TryGetString turns key names into such indexes and
 * can add run-time keys, numbered after the built-in ones. FindJump tells the two ranges apart, so
 * both sides must agree on where the first one ends.
 */
#include "app/localization/LocalizationDatabase.h"

#include <algorithm>
#include <cctype>

#include "base/Exceptions.h"
#include "engine/SystemLanguage.h"

namespace ql {

LocalizationDatabase::LocalizationDatabase(std::shared_ptr<const StringIndex> index,
                                           std::shared_ptr<const StringTable> defaultStrings,
                                           std::vector<std::shared_ptr<const StringTable>> strings,
                                           std::shared_ptr<const StringStyles> styles)
    : _index(std::move(index)),
      _defaultStrings(std::move(defaultStrings)),
      _strings(std::move(strings)),
      _styles(std::move(styles)) {}

std::shared_ptr<const Language> LocalizationDatabase::DefaultLanguage() {
    // Language's constructor can throw; nothing is stored in that case, and the next call tries
    // again.
    if (!_defaultLanguage && _defaultStrings) {
        _defaultLanguage = std::make_shared<const ql::Language>(_defaultStrings);
    }
    return _defaultLanguage;
}

std::shared_ptr<const Language> LocalizationDatabase::SystemLanguage() {
    if (!_systemLanguage) {
        engine::SystemLanguage device = engine::GetSystemLanguage();
        // The default table is not in this list, so a device set to its language normally gets
        // there through the fallback below.
        for (const auto& table : _strings) {
            if (table && table->SystemLanguage() == device) {
                _systemLanguage = std::make_shared<const ql::Language>(table);
                break;
            }
        }
        if (!_systemLanguage) {
            _systemLanguage = DefaultLanguage();
        }
    }
    return _systemLanguage;
}

// Being const, this cannot create the default language; it returns whatever DefaultLanguage() has
// already stored, which is why Load calls that first.
std::shared_ptr<const Language> LocalizationDatabase::FindLanguage(std::string_view code) const {
    std::string lower(code);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Load puts the default language first, so it wins over another table with the same code.
    for (const auto& language : _languages) {
        if (language && language->Code() == lower) {
            return language;
        }
    }
    return _defaultLanguage;
}

void LocalizationDatabase::Load(std::string_view code) {
    if (!_index) {
        return;
    }
    // Build everything first and commit at the end, so a failing load leaves
    // the database as it was.
    std::vector<std::shared_ptr<const ql::Language>> languages;
    // This call also fills _defaultLanguage, the fallback FindLanguage uses below.
    if (auto fallback = DefaultLanguage()) {
        languages.push_back(fallback);
    }
    for (const auto& table : _strings) {
        languages.push_back(std::make_shared<const ql::Language>(table));
    }
    // FindLanguage searches _languages, so the new list has to be in place before the call.
    _languages = std::move(languages);
    auto language = FindLanguage(code);
    // Reached only when no code matches and there is no default table to fall back on.
    if (!language) {
        throw base::InvalidOperationException("could not find language for code '" + std::string(code) + "'");
    }

    const int keyCount = _index->KeyCount();
    std::vector<JumpTableEntry> jump(static_cast<size_t>(keyCount));
    std::unordered_map<std::string, int> indexByKey;
    indexByKey.reserve(static_cast<size_t>(keyCount));
    const StringTable& current = language->Strings();
    for (int i = 0; i < keyCount; ++i) {
        const std::string& key = (*_index)[i];
        const StringTable* table = &current;
        const StringTable::Entry* entry = nullptr;
        // The fallback works key by key: a key that the current table lacks takes its entry from
        // the default table, and the slot records that table so that formatting uses the one the
        // entry came from.
        if (!current.TryGetEntry(key, entry) && _defaultStrings) {
            table = _defaultStrings.get();
            table->TryGetEntry(key, entry);
        }
        // Stays -1 for a key without a style.
        int styleIndex = -1;
        if (_styles) {
            _styles->TryGetStyleIndex(key, styleIndex);
        }
        indexByKey[key] = i;
        // The slot holds raw pointers; the tables stay alive through _strings and _defaultStrings,
        // which loading and unloading leave alone.
        jump[static_cast<size_t>(i)] = {table, entry, styleIndex};
    }
    _language = std::move(language);
    _jump = std::move(jump);
    _indexByKey = std::move(indexByKey);
    // Run-time keys were numbered from the old key count and their names went with the old map, so
    // their values must go too.
    _runTimeValues.clear();
    _loaded = true;
}

// The index, tables and styles stay, so Load can build everything again. Dropping the system
// language makes the next request ask the device afresh.
void LocalizationDatabase::Unload() {
    _jump.clear();
    _defaultLanguage.reset();
    _systemLanguage.reset();
    _language.reset();
    _languages.clear();
    _loaded = false;
}

// Has three outcomes: a slot for a built-in key, null with runTimeValue set for a run-time key, or
// null with runTimeValue null for an index that has no text. The returned pointers refer to vector
// elements, so use them before the next Load, Unload or added key.
const LocalizationDatabase::JumpTableEntry* LocalizationDatabase::FindJump(
    LocalizedString lstr, const std::string*& runTimeValue) const {
    runTimeValue = nullptr;
    if (lstr.Index < 0 || !_loaded) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(lstr.Index);
    if (index < _jump.size()) {
        return &_jump[index];
    }
    // An index that this database never handed out (another database's, or
    // one from before the last load) reads as empty rather than out of
    // bounds.
    size_t runTime = index - _jump.size();
    if (runTime < _runTimeValues.size()) {
        runTimeValue = &_runTimeValues[runTime];
    }
    return nullptr;
}

std::string LocalizationDatabase::Format(LocalizedString lstr, const LocalizedValue& p1,
                                         const LocalizedValue& p2, const LocalizedValue& p3,
                                         const LocalizedValue& p4, const LocalizedValue& p5,
                                         const LocalizedValue& p6, const LocalizedValue& p7) const {
    const std::string* runTimeValue = nullptr;
    const JumpTableEntry* jump = FindJump(lstr, runTimeValue);
    // Run-time values are returned as stored, without arguments or styles.
    if (jump == nullptr) {
        return runTimeValue != nullptr ? *runTimeValue : std::string();
    }
    // The style only borrows the style table, which the database keeps alive.
    LocalizedStyle style{_styles.get(), jump->StyleIndex};
    return jump->Table->Format(*jump->Entry, style, p1.Value, p2.Value, p3.Value, p4.Value, p5.Value,
                               p6.Value, p7.Value);
}

std::string LocalizationDatabase::FormatPlural(LocalizedString lstr, double count, const LocalizedValue& p2,
                                               const LocalizedValue& p3, const LocalizedValue& p4,
                                               const LocalizedValue& p5) const {
    const std::string* runTimeValue = nullptr;
    const JumpTableEntry* jump = FindJump(lstr, runTimeValue);
    if (jump == nullptr) {
        return runTimeValue != nullptr ? *runTimeValue : std::string();
    }
    LocalizedStyle style{_styles.get(), jump->StyleIndex};
    // The count takes the place of argument 1, so the other values start at p2.
    return jump->Table->FormatPlural(*jump->Entry, style, count, p2.Value, p3.Value, p4.Value, p5.Value);
}

bool LocalizationDatabase::TryGetString(std::string_view key, LocalizedString& result, bool add) {
    auto it = _indexByKey.find(std::string(key));
    if (it != _indexByKey.end()) {
        result = LocalizedString(it->second);
        return true;
    }
    // Adding needs a loaded database, because FindJump refuses indexes until then and Load would
    // discard the key.
    if (!add || !_loaded) {
        result = LocalizedString::None;
        return false;
    }
    // Taken before the push below, so it is the new value's own position: with 100 built-in keys
    // and 2 run-time values it is 102, which FindJump maps back to position 2.
    const int index = static_cast<int>(_runTimeValues.size()) + (_index ? _index->KeyCount() : 0);
    const CultureInfo* culture = Culture();
    // Upper-casing follows the current language's culture, so the placeholder for one key can
    // differ between languages.
    std::string upper =
        culture != nullptr ? culture->ToUpper(key) : CultureInfo::InvariantCulture()->ToUpper(key);
    _runTimeValues.push_back("_" + upper + "_");
    _indexByKey.emplace(std::string(key), index);
    result = LocalizedString(index);
    return false;
}

}  // namespace ql
