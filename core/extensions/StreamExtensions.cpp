/*
 * Reads whole streams, unpacks CCZ data and moves engine values through binary readers and
 * writers. Unpacking checks the header field by field, allocates the declared size, then feeds the
 * stream to zlib in blocks. Whole-stream reading tries to learn the remaining length by seeking
 * and otherwise collects fixed blocks, with both routes sharing one helper that fills a buffer as
 * far as the stream allows. Each value reader and its matching Write use the same field order, so
 * the two must change together.
 */
#include "core/extensions/StreamExtensions.h"

#include <zlib.h>

#include <algorithm>

#include "base/Exceptions.h"
#include "core/extensions/BigEndianBinaryReader.h"

namespace ql {

std::vector<uint8_t> StreamExtensions::DecompressCCZ(std::istream& stream, uint32_t maxLength) {
    BigEndianBinaryReader reader(stream);
    static constexpr uint8_t kSignature[4] = {'C', 'C', 'Z', '!'};
    for (uint8_t expected : kSignature) {
        if (reader.ReadByte() != expected)
            throw base::InvalidOperationException("Unsupported CCZ");
    }
    if (reader.ReadUInt16() != 0)
        throw base::InvalidOperationException("Unsupported CCZ compression type");
    // Versions 0, 1 and 2 pass.
    if (reader.ReadUInt16() >= 3)
        throw base::InvalidOperationException("Unsupported CCZ version");
    // These four bytes are read only to move on to the length field.
    reader.ReadUInt32();
    const uint32_t length = reader.ReadUInt32();
    reader.ReadByte();
    reader.ReadByte();
    // Must stay ahead of the allocation below, since the length comes straight from the stream.
    if (length > maxLength)
        throw base::InvalidOperationException("CCZ content of " + std::to_string(length) +
                                              " bytes is larger than the limit of " +
                                              std::to_string(maxLength));

    // Zero-filled up front, so output that ends early needs no padding: a declared length of 10
    // with 6 bytes inflated leaves the last 4 at zero.
    std::vector<uint8_t> result(length, 0);
    if (length == 0)
        return result;

    z_stream z{};
    // Negative window bits select raw deflate, which is why the two zlib header bytes were
    // consumed above. In this mode zlib checks no trailing checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw base::InvalidOperationException("inflate is not available");
    std::vector<uint8_t> input(64 * 1024);
    z.next_out = result.data();
    z.avail_out = length;
    int status = Z_OK;
    // Ends when the output is full, the deflate data is complete or the input runs out. Input is
    // fetched in blocks, so the stream may be left well past the end of the deflate data.
    while (z.avail_out > 0 && status != Z_STREAM_END) {
        if (z.avail_in == 0) {
            stream.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
            // A short last block sets failbit on the stream but still delivers bytes, so the count
            // decides, not the stream state.
            const auto got = stream.gcount();
            if (got <= 0)
                break;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(got);
        }
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
            status == Z_STREAM_ERROR) {
            const std::string message = z.msg ? z.msg : "corrupt deflate data";
            inflateEnd(&z);
            throw base::InvalidDataException(message);
        }
        // Z_BUF_ERROR means no progress was possible. With input still pending another call would
        // not help; with none left, the loop goes round to fetch more.
        if (status == Z_BUF_ERROR && z.avail_in > 0)
            break;
    }
    inflateEnd(&z);
    return result;
}

namespace {

// Reads until `size` bytes arrived or the buffer reports its end: a stream
// buffer may hand out fewer bytes than asked for long before it ends.
size_t ReadFully(std::istream& stream, uint8_t* into, size_t size) {
    std::streambuf* buffer = stream.rdbuf();
    size_t total = 0;
    while (buffer && total < size) {
        const auto got =
            buffer->sgetn(reinterpret_cast<char*>(into + total), static_cast<std::streamsize>(size - total));
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    // Reading through the buffer bypasses the stream's own state handling, so the end is recorded
    // here. Only eofbit is set; a short read is not marked as a failure.
    if (total < size)
        stream.setstate(std::ios::eofbit);
    return total;
}

}  // namespace

std::vector<uint8_t> StreamExtensions::ReadAllBytes(std::istream& stream, int64_t length) {
    std::vector<uint8_t> bytes;
    if (length < 0) {
        // The length of a seekable stream sizes the buffer once; other
        // streams grow a buffer from 1,024 bytes.
        const auto start = stream.tellg();
        if (start != std::streampos(-1) && stream.seekg(0, std::ios::end)) {
            const auto end = stream.tellg();
            // Back to the starting position, since measuring moved the stream to its end. A stream
            // of 1,000 bytes already read up to 100 yields a length of 900.
            stream.seekg(start);
            if (end != std::streampos(-1) && end >= start)
                length = static_cast<int64_t>(end - start);
        }
        // A stream that cannot seek sets failbit during the attempt; clearing it lets the block
        // route go on. The other state bits are kept.
        stream.clear(stream.rdstate() & ~std::ios::failbit);
    }
    if (length >= 0) {
        bytes.resize(static_cast<size_t>(length));
        // The second resize trims the buffer to what actually arrived.
        bytes.resize(ReadFully(stream, bytes.data(), bytes.size()));
        return bytes;
    }
    bytes.reserve(1024);
    uint8_t block[8192];
    for (;;) {
        const size_t got = ReadFully(stream, block, sizeof block);
        bytes.insert(bytes.end(), block, block + got);
        // A block that is not full marks the end. 20,000 bytes arrive as 8,192, 8,192 and 3,616;
        // exactly 16,384 take a third, empty read.
        if (got < sizeof block)
            break;
    }
    return bytes;
}

// Bytes become characters unchanged: no decoding, no line-ending conversion, and zero bytes are
// kept.
std::string StreamExtensions::ReadAllText(std::istream& stream, int64_t length) {
    const auto bytes = ReadAllBytes(stream, length);
    return std::string(bytes.begin(), bytes.end());
}

engine::Vector2 StreamExtensions::ReadVector2(base::BinaryReader& reader) {
    const float x = reader.ReadSingle();
    const float y = reader.ReadSingle();
    return {x, y};
}

engine::Vector3 StreamExtensions::ReadVector3(base::BinaryReader& reader) {
    const float x = reader.ReadSingle();
    const float y = reader.ReadSingle();
    const float z = reader.ReadSingle();
    return {x, y, z};
}

void StreamExtensions::Write(base::BinaryWriter& writer, const engine::Vector2& value) {
    writer.Write(value.x);
    writer.Write(value.y);
}

void StreamExtensions::Write(base::BinaryWriter& writer, const engine::Vector3& value) {
    writer.Write(value.x);
    writer.Write(value.y);
    writer.Write(value.z);
}

// Four single bytes in the order r, g, b, a, whatever the order of the members in memory.
engine::Color32 StreamExtensions::ReadColor32(base::BinaryReader& reader) {
    const uint8_t r = reader.ReadByte();
    const uint8_t g = reader.ReadByte();
    const uint8_t b = reader.ReadByte();
    const uint8_t a = reader.ReadByte();
    return {r, g, b, a};
}

void StreamExtensions::Write(base::BinaryWriter& writer, const engine::Color32& value) {
    writer.Write(value.r);
    writer.Write(value.g);
    writer.Write(value.b);
    writer.Write(value.a);
}

engine::Matrix4x4 StreamExtensions::ReadMatrix4x4(base::BinaryReader& reader) {
    engine::Matrix4x4 matrix;
    for (auto& row : matrix.m)
        for (float& cell : row)
            cell = reader.ReadSingle();
    return matrix;
}

void StreamExtensions::Write(base::BinaryWriter& writer, const engine::Matrix4x4& value) {
    for (const auto& row : value.m)
        for (float cell : row)
            writer.Write(cell);
}

}  // namespace ql
