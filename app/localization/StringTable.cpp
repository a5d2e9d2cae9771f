/*
 * Checks and stores the texts of one language, then builds finished strings from them. An entry
 * points to one or more text ranges, a range to a row of parts, and a part to a constant, an
 * argument or a style mark. Create tests the links between these records and picks the plural rule
 * before it fills the table. FormatPlural chooses a form, and the Format overload that takes a
 * range walks its parts. That walk appends to a buffer owned by the thread and returns a copy, so
 * a result outlives the next call.
 */
#include "app/localization/StringTable.h"

#include <algorithm>
#include <cctype>

#include "app/localization/LocalizedValue.h"
#include "app/localization/StringStyles.h"
#include "base/Exceptions.h"

namespace ql {

namespace {

std::string& SharedBuilder() {
    thread_local std::string builder = [] {
        std::string s;
        s.reserve(1024);
        return s;
    }();
    return builder;
}

const StringTable::Entry& EmptyEntry() {
    static const StringTable::Entry empty;
    return empty;
}

}  // namespace

std::shared_ptr<const StringTable> StringTable::Create(std::string name,
                                                       engine::SystemLanguage systemLanguage,
                                                       std::vector<std::string> constants,
                                                       std::vector<Part> parts, std::vector<Range> strings,
                                                       std::vector<Entry> entries, bool rtl) {
    // Format reads constants by index without a test of its own, so a bad position has to be
    // caught here. Style and argument numbers are tested only when a text is formatted.
    for (const Part& part : parts) {
        if (part.Type == PartType::Constant &&
            (part.Index < 0 || static_cast<size_t>(part.Index) >= constants.size())) {
            throw base::ArgumentException("string table '" + name + "': constant part outside the constants");
        }
    }
    for (const Range& range : strings) {
        // With 8 parts, index 5 and count 3 pass, while count 4 throws. An empty text may sit
        // right at the end.
        if (range.Index < 0 || range.Count < 0 ||
            static_cast<size_t>(range.Index) + static_cast<size_t>(range.Count) > parts.size()) {
            throw base::ArgumentException("string table '" + name + "': text outside the parts");
        }
    }
    for (const Entry& entry : entries) {
        // An entry without plural forms still uses one text. Index 4 with 3 forms needs texts 4, 5
        // and 6, so at least 7 must exist.
        size_t forms = static_cast<size_t>(std::max(entry.Plurals, 1));
        if (entry.Index < 0 || entry.Plurals < 0 ||
            static_cast<size_t>(entry.Index) + forms > strings.size()) {
            throw base::ArgumentException("string table '" + name + "': entry '" + entry.Id +
                                          "' outside the texts");
        }
    }

    std::shared_ptr<StringTable> table(new StringTable());
    size_t dash = name.find('-');
    std::string code = dash == std::string::npos ? name : name.substr(dash + 1);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    table->_pluralDelegate = PluralRules::GetPluralRule(code);
    table->_name = std::move(name);
    table->_systemLanguage = systemLanguage;
    table->_constants = std::move(constants);
    table->_parts = std::move(parts);
    table->_strings = std::move(strings);
    table->_entries = std::move(entries);
    table->_rightToLeft = rtl;
    for (size_t i = 0; i < table->_entries.size(); ++i) {
        table->_entriesById[table->_entries[i].Id] = static_cast<int>(i);
    }
    return table;
}

// entry is set either way and is never null. On success it points into this table, so it is valid
// only as long as the table lives.
bool StringTable::TryGetEntry(std::string_view id, const Entry*& entry) const {
    auto it = _entriesById.find(id);
    if (it == _entriesById.end()) {
        entry = &EmptyEntry();
        return false;
    }
    entry = &_entries[static_cast<size_t>(it->second)];
    return true;
}

std::string StringTable::Format(const Range& range, const LocalizedStyle& style, std::string_view p1,
                                std::string_view p2, std::string_view p3, std::string_view p4,
                                std::string_view p5, std::string_view p6, std::string_view p7) const {
    // The range comes from the caller and need not be one that Create checked.
    if (range.Index < 0 || range.Count < 0 ||
        static_cast<size_t>(range.Index) + static_cast<size_t>(range.Count) > _parts.size()) {
        return std::string();
    }
    const Part* parts = _parts.data() + range.Index;
    // Plain text needs neither the arguments nor the shared buffer.
    if (range.Count == 1 && parts[0].Type == PartType::Constant) {
        return _constants[static_cast<size_t>(parts[0].Index)];
    }
    std::string& builder = SharedBuilder();
    // Drops the text of the last call, also what one that threw halfway left behind.
    builder.clear();
    const std::string_view params[] = {p1, p2, p3, p4, p5, p6, p7};
    for (int i = 0; i < range.Count; ++i) {
        const Part& part = parts[i];
        switch (part.Type) {
            case PartType::Constant:
                builder += _constants[static_cast<size_t>(part.Index)];
                break;
            case PartType::BeginStyle:
                // Style numbers start at 1 in parts and at 0 in StringStyles. Without styles the
                // marks are dropped and the text between them stays.
                if (style.Styles != nullptr) {
                    style.Styles->Begin(style.Entry, part.Index - 1, builder);
                }
                break;
            case PartType::EndStyle:
                if (style.Styles != nullptr) {
                    style.Styles->End(style.Entry, part.Index - 1, builder);
                }
                break;
            case PartType::Param:
                if (part.Index < 1 || part.Index > 7) {
                    throw base::NotSupportedException("argument " + std::to_string(part.Index) +
                                                      " is not supported; texts take arguments 1 to 7");
                }
                builder += params[part.Index - 1];
                break;
        }
    }
    return builder;
}

std::string StringTable::Format(const Entry& entry, const LocalizedStyle& style, std::string_view p1,
                                std::string_view p2, std::string_view p3, std::string_view p4,
                                std::string_view p5, std::string_view p6, std::string_view p7) const {
    if (entry.Plurals >= 1) {
        throw base::InvalidOperationException(
            "FormatPlural should be used for localized strings with plurals");
    }
    if (entry.Index < 0 || static_cast<size_t>(entry.Index) >= _strings.size()) {
        return std::string();
    }
    return Format(_strings[static_cast<size_t>(entry.Index)], style, p1, p2, p3, p4, p5, p6, p7);
}

std::string StringTable::FormatPlural(const Entry& entry, const LocalizedStyle& style, double value,
                                      std::string_view p2, std::string_view p3, std::string_view p4,
                                      std::string_view p5) const {
    if (entry.Index < 0 || static_cast<size_t>(entry.Index) >= _strings.size()) {
        return std::string();
    }
    const Range& first = _strings[static_cast<size_t>(entry.Index)];
    // Kept in a local because Format takes only a view of it. It fills argument 1, so the caller's
    // own arguments are 2 to 5, and slots 6 and 7 come out empty.
    const std::string count = LocalizedValue::Numeric(value).Value;
    if (first.Count == 0) {
        return Format(entry, style, count, p2, p3, p4, p5);
    }
    // With Index 10 and 3 forms, a k of 2 picks text 12, while -1 or 3 falls back to text 10, the
    // first form. An entry without plural forms gets its only text whatever the rule says.
    int k = _pluralDelegate != nullptr ? _pluralDelegate(value, entry.Plurals) : -1;
    const Range& range =
        k != -1 && k >= 0 && k < entry.Plurals ? _strings[static_cast<size_t>(entry.Index + k)] : first;
    return Format(range, style, count, p2, p3, p4, p5);
}

}  // namespace ql
