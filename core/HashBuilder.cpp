/*
 * Turns text, integers and GUIDs into a series of units and passes each to Fold, which updates the
 * running hash. Text is decoded from UTF-8 and split again into UTF-16 units, while integers go in
 * byte by byte. Fold depends on order, so equal hashes need the same values added in the same
 * sequence.
 */
#include "core/HashBuilder.h"

namespace ql {

namespace {

// Decodes UTF-8 and calls unit(u) for every UTF-16 code unit of the text.
// Malformed sequences become U+FFFD, as the platform's decoder does, so any
// byte string hashes deterministically.
template <class Unit>
void ForEachUtf16Unit(std::string_view text, Unit unit) {
    constexpr uint32_t replacement = 0xFFFD;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        uint32_t cp;
        size_t length;
        uint32_t minimum;
        if (lead < 0x80) {
            cp = lead;
            length = 1;
            minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
            minimum = 0x10000;
        } else {
            unit(replacement);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < length && i + k < text.size(); ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Rejects truncated sequences, overlong forms, values past U+10FFFF and surrogates; C0 80,
        // for instance, decodes to 0, below its minimum of 0x80.
        if (k < length || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            unit(replacement);
            // Skips just the bytes accepted so far, so E2 41 yields U+FFFD and then 'A'.
            i += k;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // U+1F600 leaves 0xF600 here, which gives 0xD83D and 0xDE00.
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += length;
    }
}

}  // namespace

HashBuilder& HashBuilder::AddString(std::optional<std::string_view> value) {
    if (!value) {
        return Fold(0);
    }
    ForEachUtf16Unit(*value, [this](uint32_t unit) { Fold(unit); });
    return *this;
}

HashBuilder& HashBuilder::AddUInt(uint32_t value) {
    // Shifting takes the low byte first whatever the host's byte order: 0x01020304 folds 04, 03,
    // 02, 01.
    for (int i = 0; i < 4; ++i) {
        Fold((value >> (8 * i)) & 0xFF);
    }
    return *this;
}

HashBuilder& HashBuilder::AddULong(uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        Fold(static_cast<uint32_t>((value >> (8 * i)) & 0xFF));
    }
    return *this;
}

HashBuilder& HashBuilder::AddGuid(const base::Guid& guid) {
    for (uint8_t b : guid.ToByteArray()) {
        Fold(b);
    }
    return *this;
}

}  // namespace ql
