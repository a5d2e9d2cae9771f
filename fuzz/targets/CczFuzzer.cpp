// The CCZ container and the big-endian reader it is read with. The first
// byte picks the road: the container under a small cap, or a script of
// reads (each next byte names one) over the rest of the input, checked
// against the bytes themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "base/Exceptions.h"
#include "core/extensions/BigEndianBinaryReader.h"
#include "core/extensions/StreamExtensions.h"

namespace {

// 1 MiB. It is passed to the decompressor as the limit and checked again on the result.
constexpr uint32_t kCap = 1 << 20;

// The independent answer that the reader is compared with. It shifts in the high byte first, so 01
// 02 gives 258, and no bytes give 0. Beyond eight bytes the oldest fall off the top, which is
// harmless because ReadBytes is compared byte by byte.
uint64_t BigEndian(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// Runs the reads in order and keeps its own position, so a reader that consumes too much or too
// little is caught at a later read whose bytes differ.
void RunScript(const uint8_t* script, size_t scriptSize, const std::string& body) {
    std::istringstream stream(body);
    ql::BigEndianBinaryReader reader(stream);
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    size_t position = 0;
    for (size_t i = 0; i < scriptSize; ++i) {
        static constexpr int kWidths[] = {1, 2, 2, 4, 4, 8, 8, 0};
        // The low three bits choose the read. For ReadBytes the upper five give the count, 0 to
        // 31: script byte 31 is operation 7 with a width of 3.
        const int op = script[i] % 8;
        const int width = op == 7 ? script[i] / 8 : kWidths[op];
        // position never passes the end of the body, so the sum can't wrap around.
        if (position + static_cast<size_t>(width) > body.size()) {
            // A short read throws and takes no partial value.
            try {
                switch (op) {
                    case 0:
                        (void)reader.ReadByte();
                        break;
                    case 1:
                        (void)reader.ReadInt16();
                        break;
                    case 2:
                        (void)reader.ReadUInt16();
                        break;
                    case 3:
                        (void)reader.ReadInt32();
                        break;
                    case 4:
                        (void)reader.ReadUInt32();
                        break;
                    case 5:
                        (void)reader.ReadInt64();
                        break;
                    case 6:
                        (void)reader.ReadUInt64();
                        break;
                    default:
                        (void)reader.ReadBytes(width);
                        break;
                }
            } catch (const ql::base::Exception&) {
                return;
            }
            // Reached only when the short read did not throw. That is accepted from ReadBytes
            // alone; a fixed-width read must throw.
            if (op != 7)
                __builtin_trap();
            return;
        }
        const uint64_t expected = BigEndian(bytes + position, width);
        uint64_t got = 0;
        switch (op) {
            case 0:
                got = reader.ReadByte();
                break;
            case 1:
                // Going through the unsigned type of the same width prevents sign extension: -2
                // becomes 0xFFFE, as BigEndian gives it, and not a 64-bit value full of ones.
                got = static_cast<uint16_t>(reader.ReadInt16());
                break;
            case 2:
                got = reader.ReadUInt16();
                break;
            case 3:
                got = static_cast<uint32_t>(reader.ReadInt32());
                break;
            case 4:
                got = reader.ReadUInt32();
                break;
            case 5:
                got = static_cast<uint64_t>(reader.ReadInt64());
                break;
            case 6:
                got = reader.ReadUInt64();
                break;
            default: {
                const auto read = reader.ReadBytes(width);
                if (read.size() != static_cast<size_t>(width) ||
                    !std::equal(read.begin(), read.end(), bytes + position))
                    __builtin_trap();
                // The bytes were compared just above, so this only lets the shared check below
                // pass.
                got = expected;
            }
        }
        if (got != expected)
            __builtin_trap();
        position += static_cast<size_t>(width);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        std::istringstream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        // A refusal by exception is a normal outcome for malformed input. Exceptions of other
        // types escape and end the run as a finding.
        try {
            const auto unpacked = ql::StreamExtensions::DecompressCCZ(stream, kCap);
            if (unpacked.size() > kCap)
                __builtin_trap();
        } catch (const ql::base::Exception&) {
        }
        return 0;
    }
    // Half the input is the script, half the bytes it reads.
    const size_t scriptSize = (size - 1) / 2;
    RunScript(data + 1, scriptSize,
              std::string(reinterpret_cast<const char*>(data + 1 + scriptSize), size - 1 - scriptSize));
    return 0;
}
