/*
 * Checks the byte-level helpers: unpacking CCZ containers, big-endian reading, binary layouts of
 * engine value types, reading a stream to its end, and hex and MD5 text. Input is built in memory:
 * Payload makes repeatable bytes, ZlibCompress packs them, Ccz puts a header in front, and AsText
 * turns the result into the string that a stream needs. Failure cases look at the exception type,
 * and for refused headers also at the message and at how far the stream was read.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/BinaryWriter.h"
#include "base/Exceptions.h"
#include "core/extensions/BigEndianBinaryReader.h"
#include "core/extensions/ByteArrayUtility.h"
#include "core/extensions/StreamExtensions.h"

namespace ql {
namespace {

using Bytes = std::vector<uint8_t>;

// Building from iterators keeps zero bytes, where a C string constructor would stop at the first
// one.
std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A zlib stream (two header bytes, deflate data, Adler-32) of the payload.
Bytes ZlibCompress(const Bytes& payload) {
    // Holds the worst-case size at first; compress2 overwrites it with the real length. The resize
    // afterwards drops the unused tail, which would otherwise follow the stream as zeros.
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, payload.data(), static_cast<uLong>(payload.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

void PutBE16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// The shift counter is signed so that the loop can end: after 0 it becomes -8, while an unsigned
// counter would wrap and never fall below zero.
void PutBE32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

// Builds a 16-byte header and appends the data: signature at offset 0, type at 4, version at 6, a
// fixed filler at 8 and the declared length at 12, integers high byte first. The length is passed
// separately from the data so that a test can declare a wrong one. The signature must have at
// least four characters.
Bytes Ccz(const Bytes& zlibData, uint32_t declaredLength, uint16_t type = 0, uint16_t version = 2,
          const char* signature = "CCZ!") {
    Bytes out(signature, signature + 4);
    PutBE16(out, type);
    PutBE16(out, version);
    // The filler is the same for each payload, so the successful unpacking tests also show that
    // these four bytes are not compared with the data.
    PutBE32(out, 0xDEADBEEF);
    PutBE32(out, declaredLength);
    out.insert(out.end(), zlibData.begin(), zlibData.end());
    return out;
}

Bytes Payload(size_t n) {
    Bytes b(n);
    // The i / 13 term shifts the pattern slowly, so it does not simply repeat after 256 bytes as i
    // * 7 alone would. For example, byte 13 is 91 + 1 = 92.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + i / 13) & 0xFF);
    return b;
}

// Returns the exception text, or a marker that matches no expected message when nothing is thrown.
// Other exception types pass through and fail the test.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const base::InvalidOperationException& e) {
        return e.Message();
    }
    return "<no InvalidOperationException>";
}

TEST(CczContainer, UnpacksVersionsZeroToTwo) {
    const Bytes payload = Payload(5000);
    for (uint16_t version : {0, 1, 2}) {
        std::istringstream in(AsText(Ccz(ZlibCompress(payload), 5000, 0, version)));
        EXPECT_EQ(StreamExtensions::DecompressCCZ(in), payload) << "version " << version;
    }
}

TEST(CczContainer, HeaderRefusalsWithTheirTextsAndReadPositions) {
    struct Case {
        Bytes bytes;
        std::string message;
        std::streamoff consumed;
    };
    const Bytes data = ZlibCompress(Payload(100));
    // The positions fix the order of the checks. The signature is compared byte by byte, so a
    // wrong first letter stops after 1 byte and a wrong fourth after 4; then the type is refused
    // at 6, before the version is read, and the version at 8.
    const std::vector<Case> cases = {
        {Ccz(data, 100, 0, 3), "Unsupported CCZ version", 8},
        {Ccz(data, 100, 1, 2), "Unsupported CCZ compression type", 6},
        {Ccz(data, 100, 0, 2, "CCZ?"), "Unsupported CCZ", 4},
        {Ccz(data, 100, 0, 2, "XCZ!"), "Unsupported CCZ", 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(AsText(c.bytes));
        EXPECT_EQ(Message([&] { StreamExtensions::DecompressCCZ(in); }), c.message);
        // On a stream in a failed state tellg returns -1, so this also shows that a refusal leaves
        // the stream usable.
        EXPECT_EQ(in.tellg(), c.consumed) << c.message;
    }
}

TEST(CczContainer, LengthDecidesTheResultSize) {
    const Bytes payload = Payload(300);
    {
        // A declared length of 0 gives an empty result although compressed data follows.
        std::istringstream in(AsText(Ccz(ZlibCompress(payload), 0)));
        EXPECT_TRUE(StreamExtensions::DecompressCCZ(in).empty());
    }
    {
        // 400 bytes are declared for a payload of 300: the result keeps the declared size and its
        // last 100 bytes stay zero.
        std::istringstream in(AsText(Ccz(ZlibCompress(payload), 400)));
        const Bytes out = StreamExtensions::DecompressCCZ(in);
        ASSERT_EQ(out.size(), 400u);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), out.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + 300, out.end(), [](uint8_t b) { return b == 0; }));
    }
    {
        // A length below the payload's is no error: unpacking stops after 120 bytes.
        std::istringstream in(AsText(Ccz(ZlibCompress(payload), 120)));
        EXPECT_EQ(StreamExtensions::DecompressCCZ(in), Bytes(payload.begin(), payload.begin() + 120));
    }
}

TEST(CczContainer, DeclaredLengthAboveTheCapIsRefusedBeforeAllocation) {
    // Almost 4 GiB declared by a tiny input. A failed allocation would throw another type, so the
    // expected exception has to come from a check of the length.
    std::istringstream in(AsText(Ccz(ZlibCompress(Payload(10)), 0xFFFFFFF0u)));
    EXPECT_THROW(StreamExtensions::DecompressCCZ(in), base::InvalidOperationException);
    std::istringstream small(AsText(Ccz(ZlibCompress(Payload(10)), 2048)));
    EXPECT_THROW(StreamExtensions::DecompressCCZ(small, 1024), base::InvalidOperationException);
}

TEST(CczContainer, TruncatedHeaderAndCorruptDataFail) {
    const Bytes full = Ccz(ZlibCompress(Payload(100)), 100);
    // Cutting at 14 of the 16 header bytes leaves the length field half present.
    std::istringstream shortHeader(AsText(Bytes(full.begin(), full.begin() + 14)));
    EXPECT_THROW(StreamExtensions::DecompressCCZ(shortHeader), base::EndOfStreamException);

    // The first two bytes are a valid zlib header; the 0xFF after them selects deflate's reserved
    // block type, so the failure comes from the compressed data itself.
    Bytes corrupt = Ccz(Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 100);
    std::istringstream bad(AsText(corrupt));
    EXPECT_THROW(StreamExtensions::DecompressCCZ(bad), base::InvalidDataException);
}

TEST(CczContainer, TheTwoBytesAfterTheLengthAreSkippedWhateverTheyHold) {
    const Bytes payload = Payload(64);
    Bytes zlib = ZlibCompress(payload);
    // With its header zeroed this is no longer a valid zlib stream. Success therefore requires
    // decoding the rest as raw deflate data.
    zlib[0] = 0x00;
    zlib[1] = 0x00;
    std::istringstream in(AsText(Ccz(zlib, 64)));
    EXPECT_EQ(StreamExtensions::DecompressCCZ(in), payload);
}

TEST(BigEndianReader, IntegersAreBigEndianFloatsStayLittleEndian) {
    float one = 1.0f;
    // Four bytes give 0x0102 = 258, the next two, 0xFFFE, give -2, and eight more form the 64-bit
    // value. The float then starts at offset 14, copied in the byte order of the host, which the
    // test takes to be little-endian.
    Bytes bytes = {0x00, 0x00, 0x01, 0x02, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + 14, &one, 4);
    std::istringstream in(AsText(bytes));
    BigEndianBinaryReader reader(in);
    EXPECT_EQ(reader.ReadUInt32(), 258u);
    EXPECT_EQ(reader.ReadInt16(), -2);
    EXPECT_EQ(reader.ReadUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(reader.ReadSingle(), 1.0f);
}

TEST(BigEndianReader, ShortReadFailsInsteadOfReturningAPartialValue) {
    std::istringstream in(std::string("\x01\x02\x03", 3));
    BigEndianBinaryReader reader(in);
    EXPECT_THROW(reader.ReadInt32(), base::EndOfStreamException);
}

TEST(StreamValues, ValueTypesRoundTripInTheirLayout) {
    std::ostringstream out;
    base::BinaryWriter writer(out);
    StreamExtensions::Write(writer, engine::Vector2(1.5f, -2));
    StreamExtensions::Write(writer, engine::Vector3(3, 4, 5));
    // Two 4-byte members leave no padding, so the struct takes exactly the 8 bytes counted in the
    // size check.
    struct Pair {
        int32_t a;
        float b;
    };
    StreamExtensions::WriteStruct(writer, Pair{7, 0.25f});
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 8u + 12u + 8u);
    float second;
    // Offset 4 is the y of the first vector, which shows that the components are packed without a
    // prefix.
    std::memcpy(&second, bytes.data() + 4, 4);
    EXPECT_EQ(second, -2.0f);

    std::istringstream in(bytes);
    base::BinaryReader reader(in);
    // The bytes carry no type tags, so reads must follow the order of the writes.
    const auto v2 = StreamExtensions::ReadVector2(reader);
    const auto v3 = StreamExtensions::ReadVector3(reader);
    const auto pair = StreamExtensions::ReadStruct<Pair>(reader);
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2.0f);
    EXPECT_EQ(v3.z, 5.0f);
    EXPECT_EQ(pair.a, 7);
    EXPECT_EQ(pair.b, 0.25f);
    // The earlier reads used up all 28 bytes, so another struct must fail rather than come back
    // zeroed.
    EXPECT_THROW(StreamExtensions::ReadStruct<Pair>(reader), base::EndOfStreamException);
}

TEST(StreamValues, ColourAndMatrixLayouts) {
    std::istringstream colour(std::string("\x10\x20\x30\x40", 4));
    base::BinaryReader colourReader(colour);
    EXPECT_EQ(StreamExtensions::ReadColor32(colourReader), engine::Color32(0x10, 0x20, 0x30, 0x40));

    engine::Matrix4x4 matrix;
    // Each cell encodes its own row and column, so a transposed layout cannot go unnoticed: the
    // float at offset 4 must be 1 from m[0][1], where column order would put 10.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix.m[r][c] = static_cast<float>(r * 10 + c);
    std::ostringstream out;
    base::BinaryWriter writer(out);
    StreamExtensions::Write(writer, matrix);
    StreamExtensions::Write(writer, engine::Color32(1, 2, 3, 4));
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 68u);
    float m01;
    std::memcpy(&m01, bytes.data() + 4, 4);
    EXPECT_EQ(m01, 1.0f);
    std::istringstream in(bytes);
    base::BinaryReader reader(in);
    const auto back = StreamExtensions::ReadMatrix4x4(reader);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(back.m[r][c], matrix.m[r][c]);
    EXPECT_EQ(StreamExtensions::ReadColor32(reader), engine::Color32(1, 2, 3, 4));
}

// A stream that hands out at most a few bytes per read, as sockets and
// pipes do.
class TrickleBuffer : public std::streambuf {
public:
    explicit TrickleBuffer(std::string data) : _data(std::move(data)) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        // Never goes negative, because _pos cannot pass the size; at the end it is 0. Reading 20
        // bytes takes at least seven such calls, six of 3 and one of 2, so a reader that trusts a
        // single call falls short.
        const std::streamsize take =
            std::min<std::streamsize>({n, 3, static_cast<std::streamsize>(_data.size() - _pos)});
        std::memcpy(s, _data.data() + _pos, static_cast<size_t>(take));
        _pos += static_cast<size_t>(take);
        return take;
    }
    int_type underflow() override {
        return _pos < _data.size() ? traits_type::to_int_type(_data[_pos]) : traits_type::eof();
    }
    // No get area is ever set, so the inherited uflow would have no buffer pointer to advance.
    // This version consumes the byte itself, while underflow only peeks.
    int_type uflow() override {
        return _pos < _data.size() ? traits_type::to_int_type(_data[_pos++]) : traits_type::eof();
    }

private:
    std::string _data;
    size_t _pos = 0;
};

TEST(StreamReadAll, ReadsUntilFullOrEnded) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    {
        TrickleBuffer buffer(text);
        std::istream in(&buffer);
        EXPECT_EQ(AsText(StreamExtensions::ReadAllBytes(in, 20)), text.substr(0, 20));
    }
    {
        TrickleBuffer buffer(text);
        std::istream in(&buffer);
        EXPECT_EQ(StreamExtensions::ReadAllText(in), text);
    }
    {
        std::istringstream in(text);
        // Reading starts at the current position; the helper must not rewind.
        in.seekg(4);
        EXPECT_EQ(StreamExtensions::ReadAllText(in), text.substr(4));
    }
    {
        // When the stream ends early the result shrinks to the 3 bytes read, unlike DecompressCCZ,
        // which pads with zeros.
        std::istringstream in("abc");
        EXPECT_EQ(AsText(StreamExtensions::ReadAllBytes(in, 10)), "abc");
    }
}

TEST(ByteArrayUtilityTest, HexAndMd5) {
    // Each byte gives two lowercase digits, so 0x0A keeps its leading zero.
    EXPECT_EQ(ByteArrayUtility::ToHashString(Bytes{0x0A, 0xFF}), "0aff");
    EXPECT_EQ(ByteArrayUtility::ToHashString(Bytes{}), "");
    // The digests of empty input and of "abc" are standard MD5 test values. An empty vector may
    // return a null data pointer, so zero length has to work too.
    EXPECT_EQ(ByteArrayUtility::ToMD5(Bytes{}), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(ByteArrayUtility::ToMD5(Bytes(abc.begin(), abc.end())), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace ql
