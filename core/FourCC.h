#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ql {

// A 32-bit code of four 8-bit characters, the first character in the most
// significant byte (the order in which they are read from a file). A plain
// value.
class FourCC {
public:
    constexpr explicit FourCC(uint32_t value) : _value(value) {}
    // Each character's 16-bit code, combined modulo 2^32.
    constexpr FourCC(char16_t a, char16_t b, char16_t c, char16_t d)
        : _value((static_cast<uint32_t>(a) << 24) + (static_cast<uint32_t>(b) << 16) +
                 (static_cast<uint32_t>(c) << 8) + static_cast<uint32_t>(d)) {}
    constexpr FourCC(char a, char b, char c, char d)
        : FourCC(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                 static_cast<uint8_t>(d)) {}
    constexpr FourCC(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
        : _value((static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) |
                 (static_cast<uint32_t>(c) << 8) | d) {}

    // The code of the four bytes at the offset; throws when fewer remain.
    static FourCC Create(std::span<const uint8_t> bytes, size_t byteOffset);

    bool Equals(std::span<const uint8_t> bytes, size_t offset) const {
        return Create(bytes, offset) == *this;
    }
    bool Equals(const FourCC& other) const { return *this == other; }
    int32_t GetHashCode() const { return static_cast<int32_t>(_value); }
    uint32_t Value() const { return _value; }

    // Four characters, one per byte from the most significant, each byte
    // taken as a character code (so bytes of 0x80 and above become two UTF-8
    // bytes).
    std::string ToString() const;

    constexpr operator uint32_t() const { return _value; }
    friend constexpr bool operator==(const FourCC&, const FourCC&) = default;

private:
    uint32_t _value;
};

}  // namespace ql
