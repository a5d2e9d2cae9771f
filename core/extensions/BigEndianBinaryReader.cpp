/*
 * Builds big-endian integers: each typed read asks ReadBigEndian for its width in bytes and casts
 * the result down, which also restores the sign of signed types.
 */
#include "core/extensions/BigEndianBinaryReader.h"

#include <cstdint>

namespace ql {

uint64_t BigEndianBinaryReader::ReadBigEndian(int bytesToRead) {
    uint8_t bytes[8];
    ReadExactly(bytes, static_cast<size_t>(bytesToRead));
    uint64_t value = 0;
    // Earlier bytes move up, so 0xFF 0xFE gives 0xFFFE, which ReadInt16 returns as -2. At most 8
    // bytes fit the buffer.
    for (int i = 0; i < bytesToRead; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

int16_t BigEndianBinaryReader::ReadInt16() {
    return static_cast<int16_t>(ReadBigEndian(2));
}
uint16_t BigEndianBinaryReader::ReadUInt16() {
    return static_cast<uint16_t>(ReadBigEndian(2));
}
int32_t BigEndianBinaryReader::ReadInt32() {
    return static_cast<int32_t>(ReadBigEndian(4));
}
uint32_t BigEndianBinaryReader::ReadUInt32() {
    return static_cast<uint32_t>(ReadBigEndian(4));
}
int64_t BigEndianBinaryReader::ReadInt64() {
    return static_cast<int64_t>(ReadBigEndian(8));
}
uint64_t BigEndianBinaryReader::ReadUInt64() {
    return ReadBigEndian(8);
}

}  // namespace ql
