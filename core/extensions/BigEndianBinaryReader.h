#pragma once

#include <istream>

#include "base/BinaryReader.h"

namespace ql {

// A binary reader whose six integer reads are big-endian (most significant
// byte first); every other read, floats included, stays little-endian. A
// read that finds fewer bytes than it needs throws EndOfStreamException
// rather than returning a partial value. The stream is borrowed. Not
// thread-safe.
class BigEndianBinaryReader : public base::BinaryReader {
public:
    explicit BigEndianBinaryReader(std::istream& input) : BinaryReader(input) {}

    int16_t ReadInt16() override;
    uint16_t ReadUInt16() override;
    int32_t ReadInt32() override;
    uint32_t ReadUInt32() override;
    int64_t ReadInt64() override;
    uint64_t ReadUInt64() override;

private:
    uint64_t ReadBigEndian(int bytesToRead);
};

}  // namespace ql
