#pragma once

#include <cstddef>
#include <string_view>

namespace ql {

// The longest text the client takes into its rich-text filters, its rich-text
// parser and its localized values; whatever is beyond is cut off where the
// text enters. Places with a shorter limit of their own (a chat line, a
// profile text) cut to that first. Counted in UTF-8 bytes for UTF-8 text and
// in UTF-16 units for UTF-16 text, so a UTF-8 text within the limit stays
// within it once converted.
struct TextLimits {
    static constexpr size_t MaxInputLength = 64 * 1024;

    // The text cut to at most MaxInputLength, never inside a character.
    static std::string_view Cap(std::string_view text) {
        if (text.size() <= MaxInputLength) {
            return text;
        }
        size_t end = MaxInputLength;
        // Back off the continuation bytes (three at most) of a character
        // the cut would split.
        for (int i = 0; i < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i) {
            --end;
        }
        return text.substr(0, end);
    }

    static std::u16string_view Cap(std::u16string_view text) {
        if (text.size() <= MaxInputLength) {
            return text;
        }
        size_t end = MaxInputLength;
        if (text[end] >= 0xDC00 && text[end] <= 0xDFFF && text[end - 1] >= 0xD800 &&
            text[end - 1] <= 0xDBFF) {
            --end;
        }
        return text.substr(0, end);
    }
};

}  // namespace ql
