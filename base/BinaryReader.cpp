/*
 * Fills each value's memory straight from the stream, without swapping bytes. Fixed-size reads go
 * through ReadExactly, which turns a short read into an exception, while ReadBytes accepts one and
 * returns what arrived.
 */
#include "base/BinaryReader.h"

#include <bit>
#include <cstring>

#include "base/Exceptions.h"

namespace ql::base {

static_assert(std::endian::native == std::endian::little,
              "the binary layout is written for little-endian hosts");

void BinaryReader::ReadExactly(void* into, size_t size) {
    if (size == 0)
        return;
    _input.read(static_cast<char*>(into), static_cast<std::streamsize>(size));
    // The bytes of a short read are already consumed, so the caller can't retry the same value.
    if (static_cast<size_t>(_input.gcount()) != size)
        throw EndOfStreamException();
}

uint8_t BinaryReader::ReadByte() {
    uint8_t value;
    ReadExactly(&value, 1);
    return value;
}

std::vector<uint8_t> BinaryReader::ReadBytes(int count) {
    if (count < 0)
        throw ArgumentOutOfRangeException("count");
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (count == 0)
        return bytes;
    _input.read(reinterpret_cast<char*>(bytes.data()), count);
    // Asking for 10 bytes with 4 left yields a vector of 4; a stream already at its end yields an
    // empty one.
    bytes.resize(static_cast<size_t>(_input.gcount()));
    return bytes;
}

float BinaryReader::ReadSingle() {
    float value;
    ReadExactly(&value, sizeof value);
    return value;
}

double BinaryReader::ReadDouble() {
    double value;
    ReadExactly(&value, sizeof value);
    return value;
}

#define QL_READ_LE(Type, Name)             \
    Type BinaryReader::Name() {            \
        Type value;                        \
        ReadExactly(&value, sizeof value); \
        return value;                      \
    }

// The 16, 32 and 64-bit integer reads are virtual, so a derived reader can replace them.
QL_READ_LE(int16_t, ReadInt16)
QL_READ_LE(uint16_t, ReadUInt16)
QL_READ_LE(int32_t, ReadInt32)
QL_READ_LE(uint32_t, ReadUInt32)
QL_READ_LE(int64_t, ReadInt64)
QL_READ_LE(uint64_t, ReadUInt64)

#undef QL_READ_LE

}  // namespace ql::base
