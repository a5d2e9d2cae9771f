/*
 * Reads a four-byte code out of a buffer and renders a code as text, both taking the first
 * character from the top byte, so the two directions mirror each other.
 */
#include "core/FourCC.h"

#include "base/Exceptions.h"

namespace ql {

FourCC FourCC::Create(std::span<const uint8_t> bytes, size_t byteOffset) {
    // The size is tested first because size() - 4 would wrap around on a shorter span.
    if (bytes.size() < 4 || byteOffset > bytes.size() - 4) {
        throw base::ArgumentOutOfRangeException("Offset and length were out of bounds for the array.",
                                                base::Parameter{"byteOffset"});
    }
    return FourCC(bytes[byteOffset], bytes[byteOffset + 1], bytes[byteOffset + 2], bytes[byteOffset + 3]);
}

std::string FourCC::ToString() const {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto code = static_cast<uint8_t>(_value >> shift);
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else {
            // For example, 0xE9 becomes 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

}  // namespace ql
