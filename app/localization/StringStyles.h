#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace ql {

// The rich-text styles of keys, shared by all languages: each styled key has
// numbered style ranges, and the texts of every language mark where each
// range begins and ends. Immutable once created; safe to read from any
// thread.
class StringStyles {
public:
    enum class StyleType : int32_t { Size = 0, Italic = 1, Bold = 2, Color = 3, Link = 4 };

    struct Entry {
        std::string Id;
        int32_t RangeIndex = 0;
        int32_t RangeCount = 0;
    };
    struct Range {
        // Negative for a range without styles.
        int32_t StyleIndex = -1;
        int32_t StyleCount = 0;
    };
    struct Style {
        StyleType Type = StyleType::Size;
        int32_t Value = 0;
    };

    static std::shared_ptr<const StringStyles> Create(std::vector<Entry> entries, std::vector<Range> ranges,
                                                      std::vector<Style> styles,
                                                      std::vector<engine::Color> colorValues,
                                                      std::vector<std::string> stringValues);

    // The key's position among the style entries; a key listed twice keeps
    // its last position.
    bool TryGetStyleIndex(std::string_view key, int& index) const;

    // Append the opening or the closing tags of one style range, in the
    // range's order (closing tags are not reversed). Negative indices, and
    // indices that lead outside the tables, append nothing.
    void Begin(int entryIndex, int rangeIndex, std::string& builder) const;
    void End(int entryIndex, int rangeIndex, std::string& builder) const;

    // The colour as eight upper-case hex digits, red, green, blue, alpha.
    static std::string ToHexRGBA(const engine::Color& color);

private:
    StringStyles() = default;
    const Range* FindRange(int entryIndex, int rangeIndex) const;
    // The styles of a range, cut at the end of the style list; empty when
    // the range has none.
    std::span<const Style> RangeStyles(int entryIndex, int rangeIndex) const;

    std::vector<Entry> _entries;
    std::vector<Range> _ranges;
    std::vector<Style> _styles;
    std::vector<engine::Color> _colorValues;
    std::vector<std::string> _stringValues;
    std::map<std::string, int, std::less<>> _entriesById;
};

}  // namespace ql
