#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ql {

// Hexadecimal text and MD5 digests of bytes. Stateless and thread-safe.
class ByteArrayUtility {
public:
    // Two lower-case hexadecimal digits per byte, in order.
    static std::string ToHashString(std::span<const uint8_t> data);
    // ToHashString of the MD5 digest: 32 lower-case hexadecimal digits.
    static std::string ToMD5(std::span<const uint8_t> data);
};

}  // namespace ql
