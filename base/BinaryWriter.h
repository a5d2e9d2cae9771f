#pragma once

#include <cstdint>
#include <ostream>
#include <span>

namespace ql::base {

// Writes primitive values to a stream in little-endian order, as the managed
// platform's binary writer does. The stream is borrowed and must outlive the
// writer; a failed write throws IOException. Not thread-safe.
class BinaryWriter {
public:
    explicit BinaryWriter(std::ostream& output) : _output(output) {}
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    std::ostream& BaseStream() const { return _output; }

    void Write(std::span<const uint8_t> bytes) { WriteRaw(bytes.data(), bytes.size()); }
    void Write(uint8_t value) { WriteRaw(&value, 1); }
    void Write(bool value) { Write(static_cast<uint8_t>(value ? 1 : 0)); }
    void Write(int16_t value) { WriteRaw(&value, sizeof value); }
    void Write(uint16_t value) { WriteRaw(&value, sizeof value); }
    void Write(int32_t value) { WriteRaw(&value, sizeof value); }
    void Write(uint32_t value) { WriteRaw(&value, sizeof value); }
    void Write(int64_t value) { WriteRaw(&value, sizeof value); }
    void Write(uint64_t value) { WriteRaw(&value, sizeof value); }
    void Write(float value) { WriteRaw(&value, sizeof value); }
    void Write(double value) { WriteRaw(&value, sizeof value); }

    void WriteRaw(const void* data, size_t size);

private:
    std::ostream& _output;
};

}  // namespace ql::base
