#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ql {

// Inflating the gzip stream of one server message. Stateless and
// thread-safe; every call sets up its own inflate state and buffer, so a
// reader of many messages keeps a GzipInflater instead.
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

// The gunzip of one connection: one inflate state and one output buffer,
// kept for the connection's life and reset for every message, so that once
// the buffer has grown to the connection's usual message size a message
// costs no allocation. A message that fails (with the same errors as
// Gzip::Decompress) leaves the inflater ready for the next one.
//
// Threading: one thread at a time (the connection's reader); not shared.
class GzipInflater {
public:
    explicit GzipInflater(size_t maxInflatedSize = Gzip::DefaultMaxInflatedSize);
    ~GzipInflater();
    GzipInflater(GzipInflater&&) noexcept;
    GzipInflater& operator=(GzipInflater&&) noexcept;

    // Inflates exactly one gzip stream into the inflater's buffer. The bytes
    // stay valid until the next call or the inflater's end; a caller that
    // keeps them copies them.
    std::span<const uint8_t> Inflate(std::span<const uint8_t> compressed);

    size_t MaxInflatedSize() const { return _maxInflatedSize; }

private:
    struct State;
    std::unique_ptr<State> _state;
    size_t _maxInflatedSize;
};

}  // namespace ql
