#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ql::base {

// A 128-bit globally unique identifier. The bytes are held in the managed
// platform's binary layout (the first 32-bit field and the two 16-bit fields
// least significant byte first, then the last eight bytes in order), which is
// what identities derived from a GUID are computed over. A plain value,
// thread-compatible.
class Guid {
public:
    constexpr Guid() = default;
    explicit Guid(std::span<const uint8_t, 16> bytes);

    // A random (version 4) GUID from the operating system's random source.
    static Guid NewGuid();

    const std::array<uint8_t, 16>& ToByteArray() const { return _bytes; }

    friend bool operator==(const Guid&, const Guid&) = default;

private:
    std::array<uint8_t, 16> _bytes{};
};

}  // namespace ql::base
