#include "protocol/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "protocol/ProtocolException.h"

namespace ql {

namespace {

// Owns the inflate state so that every exit path ends it.
class Inflater {
public:
    Inflater() {
        // 15 window bits + 16: a gzip wrapper only, not zlib or raw deflate.
        if (inflateInit2(&_stream, 15 + 16) != Z_OK) {
            throw ProtocolException("Cannot start inflating a gzip stream.");
        }
    }
    ~Inflater() { inflateEnd(&_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& Stream() { return _stream; }

private:
    z_stream _stream{};
};

}  // namespace

std::vector<uint8_t> Gzip::Decompress(std::span<const uint8_t> compressed, size_t maxInflatedSize) {
    if (compressed.size() > UINT_MAX) {
        throw ProtocolException("A gzip frame of " + std::to_string(compressed.size()) +
                                " bytes is too large.");
    }
    Inflater inflater;
    z_stream& stream = inflater.Stream();
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());

    // Size the output from the stream's trailer, which states the inflated
    // size (modulo 2^32). The trailer is the sender's word, so the guess is
    // held to what deflate can reach (about 1032:1) and to one byte over the
    // cap (that byte tells an oversized message from one of exactly the cap).
    // Some spare room lets the stream end without growing the buffer and
    // keeps zlib on its fast path, which needs 258 free bytes. A guess that
    // proves short grows by doubling, never past the same limit.
    const size_t limit = maxInflatedSize + 1;
    size_t guess = 4096;
    if (compressed.size() >= 18) {
        const uint8_t* t = compressed.data() + compressed.size() - 4;
        const size_t stated = static_cast<size_t>(t[0]) | (static_cast<size_t>(t[1]) << 8) |
                              (static_cast<size_t>(t[2]) << 16) | (static_cast<size_t>(t[3]) << 24);
        guess = std::min(stated, compressed.size() * 1032) + 512;
    }
    std::vector<uint8_t> out(std::min(limit, guess));
    size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= limit) {
                throw ProtocolException("A gzip message inflates to more than " +
                                        std::to_string(maxInflatedSize) + " bytes.");
            }
            out.resize(std::min(limit, out.size() * 2));
        }
        const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            throw ProtocolException("A gzip message is truncated.");
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw ProtocolException(std::string("A frame is not valid gzip: ") +
                                    (stream.msg ? stream.msg : "inflate failed") + ".");
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            throw ProtocolException("A gzip message is truncated.");
        }
    }
    if (produced > maxInflatedSize) {
        throw ProtocolException("A gzip message inflates to more than " + std::to_string(maxInflatedSize) +
                                " bytes.");
    }
    if (stream.avail_in != 0) {
        throw ProtocolException("A gzip frame holds " + std::to_string(stream.avail_in) +
                                " bytes after the end of its stream.");
    }
    out.resize(produced);
    return out;
}

}  // namespace ql
