#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <type_traits>
#include <vector>

#include "base/BinaryReader.h"
#include "base/BinaryWriter.h"
#include "base/Exceptions.h"
#include "engine/math/Color32.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace ql {

// Whole-stream reads, the fixed little-endian layout of a few engine value
// types, and the CCZ container. Stateless and thread-safe; streams are
// borrowed and belong to one thread at a time.
class StreamExtensions {
public:
    // The largest unpacked CCZ payload accepted by default (256 MiB); a
    // header declaring more is refused before anything is allocated.
    static constexpr uint32_t DefaultMaxCCZLength = 256u * 1024 * 1024;

    // Unpacks a CCZ container: the big-endian 16-byte header, two skipped
    // zlib header bytes and raw deflate data. The result has exactly the
    // declared length, zero-filled where the data ends early and cut where
    // it runs longer. Throws InvalidOperationException ("Unsupported CCZ",
    // "Unsupported CCZ compression type", "Unsupported CCZ version", or for
    // a declared length above maxLength), EndOfStreamException for a short
    // header and InvalidDataException for corrupt deflate data.
    static std::vector<uint8_t> DecompressCCZ(std::istream& stream, uint32_t maxLength = DefaultMaxCCZLength);

    // The stream's bytes from its current position: `length` of them when
    // it is not negative, else up to its end. Reads until the count is
    // reached or the stream ends, so the result is shorter only when the
    // stream ended first.
    static std::vector<uint8_t> ReadAllBytes(std::istream& stream, int64_t length = -1);
    static std::string ReadAllText(std::istream& stream, int64_t length = -1);

    static engine::Vector2 ReadVector2(base::BinaryReader& reader);
    static engine::Vector3 ReadVector3(base::BinaryReader& reader);
    static void Write(base::BinaryWriter& writer, const engine::Vector2& value);
    static void Write(base::BinaryWriter& writer, const engine::Vector3& value);
    static engine::Color32 ReadColor32(base::BinaryReader& reader);
    static void Write(base::BinaryWriter& writer, const engine::Color32& value);
    // Sixteen floats row by row: m00, m01, m02, m03, m10, ...
    static engine::Matrix4x4 ReadMatrix4x4(base::BinaryReader& reader);
    static void Write(base::BinaryWriter& writer, const engine::Matrix4x4& value);

    // A plain structure as its bytes in memory; a stream that ends before
    // the structure is full throws EndOfStreamException.
    template <class T>
    static T ReadStruct(base::BinaryReader& reader) {
        static_assert(std::is_trivially_copyable_v<T>, "ReadStruct reads plain structures");
        const auto bytes = reader.ReadBytes(static_cast<int>(sizeof(T)));
        if (bytes.size() != sizeof(T))
            throw base::EndOfStreamException();
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }

    template <class T>
    static void WriteStruct(base::BinaryWriter& writer, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "WriteStruct writes plain structures");
        writer.WriteRaw(&value, sizeof(T));
    }
};

}  // namespace ql
