/*
 * Writes bytes as hexadecimal text; the MD5 text is made by hashing first and passing the digest
 * through the same conversion.
 */
#include "core/extensions/ByteArrayUtility.h"

#include "base/MD5.h"

namespace ql {

std::string ByteArrayUtility::ToHashString(std::span<const uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(data.size() * 2, '0');
    for (size_t i = 0; i < data.size(); ++i) {
        // High nibble first: 0xA5 becomes "a5".
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    return text;
}

std::string ByteArrayUtility::ToMD5(std::span<const uint8_t> data) {
    const auto digest = base::MD5::Hash(data);
    return ToHashString(digest);
}

}  // namespace ql
