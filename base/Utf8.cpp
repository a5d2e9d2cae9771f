/*
 * Encodes and strictly decodes UTF-8 one code point at a time, and trims white space on top of
 * that decoder. Trimming scans forward once and returns a view into the caller's text, so that
 * text must outlive the result.
 */
#include "base/Utf8.h"

namespace ql::base {

// The lead byte holds the length mark and top bits, and each later byte holds six more: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The caller must ensure that `at` is inside the text, since the lead byte is read unchecked.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        // F5 to F7 also match this mask; the upper limit below refuses them.
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < static_cast<std::size_t>(length))
        return std::nullopt;
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    at += length;
    return value;
}

// The zero-width space U+200B lies just past the 0x200A range and counts as text.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seenText = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const auto c = NextCodePoint(text, at);
        if (!c) {
            // A bad byte counts as text, and everything after it is kept, trailing spaces
            // included.
            if (!seenText)
                begin = start;
            end = text.size();
            seenText = true;
            break;
        }
        if (!IsWhiteSpace(*c)) {
            if (!seenText)
                begin = start;
            seenText = true;
            // Moves only past non-white text, so inner spaces stay: "  a b " gives begin 2 and end
            // 5.
            end = at;
        }
    }
    return seenText ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace ql::base
