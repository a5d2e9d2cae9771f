#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ql {

// Inflating the gzip stream of one server message. Stateless and
// thread-safe.
class Gzip {
public:
    // The largest inflated message accepted by default. A frame that inflates
    // beyond its cap is refused before more memory than the cap is taken, so
    // a small frame cannot exhaust memory.
    static constexpr size_t DefaultMaxInflatedSize = 32u * 1024 * 1024;

    // Inflates exactly one gzip stream. Throws ProtocolException when the
    // bytes are not gzip, the stream is truncated or corrupt, bytes follow
    // its end, or the inflated size exceeds maxInflatedSize.
    static std::vector<uint8_t> Decompress(std::span<const uint8_t> compressed,
                                           size_t maxInflatedSize = DefaultMaxInflatedSize);
};

}  // namespace ql
