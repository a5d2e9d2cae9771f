/*
 * Finds the style ranges of a localization key and writes the rich-text tags that open and close
 * them. An entry position and a range number lead to a range, the range to a slice of the shared
 * style list, and the styles there to tags. Begin and End walk the same slice and must apply the
 * same tests, or tags would open without closing. Create takes the tables over unchecked, so
 * bounds are tested at lookup instead.
 */
#include "app/localization/StringStyles.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

// Channels outside 0 to 1 are clamped first, so the result stays within 0 to 255 and fits two hex
// digits. In the default rounding mode a tie goes to the even number: 0.5 gives 127.5 and then
// 128.
int ToByte(float channel) {
    float clamped = std::clamp(channel, 0.0f, 1.0f);
    return static_cast<int>(std::nearbyint(clamped * 255.0f));
}

}  // namespace

std::string StringStyles::ToHexRGBA(const engine::Color& color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (float channel : {color.r, color.g, color.b, color.a}) {
        int byte = ToByte(channel);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

std::shared_ptr<const StringStyles> StringStyles::Create(std::vector<Entry> entries,
                                                         std::vector<Range> ranges, std::vector<Style> styles,
                                                         std::vector<engine::Color> colorValues,
                                                         std::vector<std::string> stringValues) {
    // The private constructor rules out make_shared.
    std::shared_ptr<StringStyles> table(new StringStyles());
    table->_entries = std::move(entries);
    table->_ranges = std::move(ranges);
    table->_styles = std::move(styles);
    table->_colorValues = std::move(colorValues);
    table->_stringValues = std::move(stringValues);
    for (size_t i = 0; i < table->_entries.size(); ++i) {
        table->_entriesById[table->_entries[i].Id] = static_cast<int>(i);
    }
    return table;
}

// A miss sets index to -1, which FindRange rejects, so the index can go to Begin and End even when
// the key has no styles.
bool StringStyles::TryGetStyleIndex(std::string_view key, int& index) const {
    auto it = _entriesById.find(key);
    if (it == _entriesById.end()) {
        index = -1;
        return false;
    }
    index = it->second;
    return true;
}

const StringStyles::Range* StringStyles::FindRange(int entryIndex, int rangeIndex) const {
    if (entryIndex < 0 || rangeIndex < 0 || static_cast<size_t>(entryIndex) >= _entries.size()) {
        return nullptr;
    }
    // rangeIndex counts from the entry's own first range, so 1 in an entry that starts at 4 means
    // position 5. The sum is made in 64 bits because two large 32-bit values could overflow.
    int64_t position = static_cast<int64_t>(_entries[entryIndex].RangeIndex) + rangeIndex;
    if (position < 0 || static_cast<size_t>(position) >= _ranges.size()) {
        return nullptr;
    }
    const Range& range = _ranges[static_cast<size_t>(position)];
    if (range.StyleIndex < 0) {
        return nullptr;
    }
    return &range;
}

std::span<const StringStyles::Style> StringStyles::RangeStyles(int entryIndex, int rangeIndex) const {
    const Range* range = FindRange(entryIndex, rangeIndex);
    if (range == nullptr || range->StyleCount <= 0 || static_cast<size_t>(range->StyleIndex) >= _styles.size()) {
        return {};
    }
    // FindRange has ruled out a negative start and the test above a start past the end, so the
    // subtraction cannot wrap. A range that starts at 3 with 4 styles in a list of 5 gets 2.
    const size_t first = static_cast<size_t>(range->StyleIndex);
    const size_t count = std::min(static_cast<size_t>(range->StyleCount), _styles.size() - first);
    return std::span<const Style>(_styles).subspan(first, count);
}

void StringStyles::Begin(int entryIndex, int rangeIndex, std::string& builder) const {
    for (const Style& style : RangeStyles(entryIndex, rangeIndex)) {
        // Size carries its number in Value. For a colour or link, Value is a position in the value
        // tables, and one outside them writes no tag.
        switch (style.Type) {
            case StyleType::Size:
                builder += "<size=";
                builder += std::to_string(style.Value);
                builder += '>';
                break;
            case StyleType::Italic:
                builder += "<i>";
                break;
            case StyleType::Bold:
                builder += "<b>";
                break;
            case StyleType::Color:
                if (style.Value >= 0 && static_cast<size_t>(style.Value) < _colorValues.size()) {
                    builder += "<color=#";
                    builder += ToHexRGBA(_colorValues[static_cast<size_t>(style.Value)]);
                    builder += '>';
                }
                break;
            case StyleType::Link:
                if (style.Value >= 0 && static_cast<size_t>(style.Value) < _stringValues.size()) {
                    builder += "<link=\"";
                    builder += _stringValues[static_cast<size_t>(style.Value)];
                    builder += "\">";
                }
                break;
        }
    }
}

void StringStyles::End(int entryIndex, int rangeIndex, std::string& builder) const {
    for (const Style& style : RangeStyles(entryIndex, rangeIndex)) {
        switch (style.Type) {
            case StyleType::Size:
                builder += "</size>";
                break;
            case StyleType::Italic:
                builder += "</i>";
                break;
            case StyleType::Bold:
                builder += "</b>";
                break;
            // A colour or link that Begin skipped is not closed either.
            case StyleType::Color:
                if (style.Value >= 0 && static_cast<size_t>(style.Value) < _colorValues.size()) {
                    builder += "</color>";
                }
                break;
            case StyleType::Link:
                if (style.Value >= 0 && static_cast<size_t>(style.Value) < _stringValues.size()) {
                    builder += "</link>";
                }
                break;
        }
    }
}

}  // namespace ql
