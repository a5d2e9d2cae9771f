/*
 * Converts text between UTF-8 and UTF-16 in one forward pass each way, putting U+FFFD where the
 * input cannot be decoded and carrying on. Towards UTF-16, sequences are decoded and validated
 * here; on the way back, surrogate pairs are joined here and base::AppendUtf8 writes the bytes.
 */
#include "app/text/Utf16.h"

#include <cstdint>

#include "base/Utf8.h"

namespace ql {

namespace {

constexpr char32_t kReplacement = 0xFFFD;


}  // namespace

std::u16string Utf16::FromUtf8(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so the string does not grow past this.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<std::uint8_t>(text[i]);
        char32_t c = kReplacement;
        // A rejected sequence advances by this single byte, so the bytes after its lead are
        // examined again: E2 82 41 gives U+FFFD, U+FFFD, "A".
        size_t length = 1;
        if (b0 < 0x80) {
            c = b0;
        } else {
            size_t need = 0;
            char32_t min = 0;
            if ((b0 & 0xE0) == 0xC0) {
                need = 1, c = b0 & 0x1F, min = 0x80;
            } else if ((b0 & 0xF0) == 0xE0) {
                need = 2, c = b0 & 0x0F, min = 0x800;
            } else if ((b0 & 0xF8) == 0xF0) {
                need = 3, c = b0 & 0x07, min = 0x10000;
            }
            bool ok = need > 0;
            for (size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= text.size()) {
                    ok = false;
                    break;
                }
                auto b = static_cast<std::uint8_t>(text[i + k]);
                if ((b & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                c = (c << 6) | (b & 0x3F);
            }
            // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
            // past U+10FFFF and encoded surrogates such as ED A0 80, which is 0xD800.
            if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
                ok = false;
            }
            if (ok) {
                length = need + 1;
            } else {
                c = kReplacement;
            }
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper ten bits 0x3D give D83D and lower ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

std::string Utf16::ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The length test comes before text[i + 1] is read; a high surrogate at the end, or one
        // without a low one after it, falls to the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        base::AppendUtf8(out, c);
    }
    return out;
}

}  // namespace ql
