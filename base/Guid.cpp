#include "base/Guid.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace ql::base {

Guid::Guid(std::span<const uint8_t, 16> bytes) {
    std::copy(bytes.begin(), bytes.end(), _bytes.begin());
}

Guid Guid::NewGuid() {
    static std::mutex mutex;
    static std::random_device device;
    std::array<uint8_t, 16> bytes;
    {
        std::lock_guard lock(mutex);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t word = device();
            for (size_t k = 0; k < 4; ++k) {
                bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
            }
        }
    }
    // Version 4 in the high nibble of the third field (stored little-endian,
    // so its high byte is byte 7) and the RFC variant in byte 8.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Guid(std::span<const uint8_t, 16>(bytes));
}

}  // namespace ql::base
