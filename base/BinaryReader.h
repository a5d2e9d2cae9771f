#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace ql::base {

// Reads primitive values from a stream in little-endian order, as the
// managed platform's binary reader does. The stream is borrowed: the reader
// never closes it, and the stream must outlive the reader. Every read that
// finds fewer bytes than it needs throws EndOfStreamException. Not
// thread-safe.
class BinaryReader {
public:
    explicit BinaryReader(std::istream& input) : _input(input) {}
    virtual ~BinaryReader() = default;
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    std::istream& BaseStream() const { return _input; }

    uint8_t ReadByte();
    // Up to count bytes: fewer only when the stream ends.
    std::vector<uint8_t> ReadBytes(int count);
    bool ReadBoolean() { return ReadByte() != 0; }
    float ReadSingle();
    double ReadDouble();

    virtual int16_t ReadInt16();
    virtual uint16_t ReadUInt16();
    virtual int32_t ReadInt32();
    virtual uint32_t ReadUInt32();
    virtual int64_t ReadInt64();
    virtual uint64_t ReadUInt64();

protected:
    // Exactly size bytes or EndOfStreamException.
    void ReadExactly(void* into, size_t size);

private:
    std::istream& _input;
};

}  // namespace ql::base
