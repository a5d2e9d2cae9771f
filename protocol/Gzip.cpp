#include "protocol/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "protocol/ProtocolException.h"

namespace ql {

namespace {

void StartInflating(z_stream& stream) {
    // 15 window bits + 16: a gzip wrapper only, not zlib or raw deflate.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        throw ProtocolException("Cannot start inflating a gzip stream.");
    }
}

[[noreturn]] void ThrowTooLarge(size_t maxInflatedSize) {
    throw ProtocolException("A gzip message inflates to more than " + std::to_string(maxInflatedSize) +
                            " bytes.");
}

// The room to offer first, from the stream's trailer, which states the
// inflated size (modulo 2^32). The trailer is the sender's word, so the guess
// is held to what deflate can reach (about 1032:1) and to `limit`, one byte
// over the cap (that byte tells an oversized message from one of exactly the
// cap). Some spare room lets the stream end without growing the buffer and
// keeps zlib on its fast path, which needs 258 free bytes.
size_t FirstRoom(std::span<const uint8_t> compressed, size_t limit) {
    size_t guess = 4096;
    if (compressed.size() >= 18) {
        const uint8_t* t = compressed.data() + compressed.size() - 4;
        const size_t stated = static_cast<size_t>(t[0]) | (static_cast<size_t>(t[1]) << 8) |
                              (static_cast<size_t>(t[2]) << 16) | (static_cast<size_t>(t[3]) << 24);
        guess = std::min(stated, compressed.size() * 1032) + 512;
    }
    return std::min(limit, guess);
}

// Inflates one whole gzip stream from a freshly started or reset state into
// `out`, which offers Size(), Data() and Grow(size, keep) (keeping the first
// `keep` bytes). A guess that proves short grows by doubling, never past one
// byte over the cap. Returns the inflated size.
template <class Output>
size_t InflateOne(z_stream& stream, std::span<const uint8_t> compressed, size_t maxInflatedSize, Output& out) {
    if (compressed.size() > UINT_MAX) {
        throw ProtocolException("A gzip frame of " + std::to_string(compressed.size()) +
                                " bytes is too large.");
    }
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());

    const size_t limit = maxInflatedSize + 1;
    const size_t first = FirstRoom(compressed, limit);
    if (out.Size() < first) {
        out.Grow(first, 0);
    }
    size_t produced = 0;
    for (;;) {
        const size_t size = std::min(out.Size(), limit);
        if (produced == size) {
            if (size >= limit) {
                ThrowTooLarge(maxInflatedSize);
            }
            out.Grow(std::min(limit, size * 2), produced);
            continue;
        }
        const size_t room = std::min<size_t>(size - produced, UINT_MAX);
        stream.next_out = out.Data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        // The whole stream is here, so Z_FINISH: zlib skips keeping its
        // window when the stream ends within the room given.
        const int status = inflate(&stream, Z_FINISH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw ProtocolException(std::string("A frame is not valid gzip: ") +
                                    (stream.msg ? stream.msg : "inflate failed") + ".");
        }
        // Short of its end with room to spare: the input ran out.
        if (stream.avail_out != 0) {
            throw ProtocolException("A gzip message is truncated.");
        }
    }
    if (produced > maxInflatedSize) {
        ThrowTooLarge(maxInflatedSize);
    }
    if (stream.avail_in != 0) {
        throw ProtocolException("A gzip frame holds " + std::to_string(stream.avail_in) +
                                " bytes after the end of its stream.");
    }
    return produced;
}

// Owns the inflate state of one Decompress call so that every exit path
// ends it.
class OneShotInflater {
public:
    OneShotInflater() { StartInflating(_stream); }
    ~OneShotInflater() { inflateEnd(&_stream); }
    OneShotInflater(const OneShotInflater&) = delete;
    OneShotInflater& operator=(const OneShotInflater&) = delete;

    z_stream& Stream() { return _stream; }

private:
    z_stream _stream{};
};

struct VectorOutput {
    std::vector<uint8_t>& bytes;
    size_t Size() const { return bytes.size(); }
    uint8_t* Data() { return bytes.data(); }
    void Grow(size_t size, size_t) { bytes.resize(size); }
};

}  // namespace

std::vector<uint8_t> Gzip::Decompress(std::span<const uint8_t> compressed, size_t maxInflatedSize) {
    OneShotInflater inflater;
    std::vector<uint8_t> out;
    VectorOutput output{out};
    out.resize(InflateOne(inflater.Stream(), compressed, maxInflatedSize, output));
    return out;
}

// Heap-held: zlib's state points back at its z_stream, which must not move.
// The buffer is never zero-filled; only inflated bytes are ever read.
struct GzipInflater::State {
    z_stream stream{};
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity = 0;

    State() { StartInflating(stream); }
    ~State() { inflateEnd(&stream); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    size_t Size() const { return capacity; }
    uint8_t* Data() { return buffer.get(); }
    void Grow(size_t size, size_t keep) {
        auto larger = std::make_unique_for_overwrite<uint8_t[]>(size);
        if (keep != 0) {
            std::memcpy(larger.get(), buffer.get(), keep);
        }
        buffer = std::move(larger);
        capacity = size;
    }
};

GzipInflater::GzipInflater(size_t maxInflatedSize)
    : _state(std::make_unique<State>()), _maxInflatedSize(maxInflatedSize) {}

GzipInflater::~GzipInflater() = default;
GzipInflater::GzipInflater(GzipInflater&&) noexcept = default;
GzipInflater& GzipInflater::operator=(GzipInflater&&) noexcept = default;

std::span<const uint8_t> GzipInflater::Inflate(std::span<const uint8_t> compressed) {
    State& state = *_state;
    // Whatever the previous message left (its end, or a failure halfway),
    // the state starts over; the window and the buffer are kept.
    if (inflateReset(&state.stream) != Z_OK) {
        throw ProtocolException("Cannot start inflating a gzip stream.");
    }
    const size_t size = InflateOne(state.stream, compressed, _maxInflatedSize, state);
    return {state.buffer.get(), size};
}

}  // namespace ql
