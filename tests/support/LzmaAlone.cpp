/*
 * Encodes a whole string in memory with liblzma, in one finishing loop that grows the output until
 * the encoder reports the end of the stream.
 */
#include "tests/support/LzmaAlone.h"

#include <lzma.h>

#include <stdexcept>

namespace ql::test {

std::string LzmaAlone::Encode(const std::string& data) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset failed");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder failed");
    // A first guess with room for data that does not shrink: 1000 input bytes give 1000 + 500 +
    // 1024 = 2524.
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    lzma_ret ret;
    while ((ret = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK) {
        if (stream.avail_out == 0) {
            const size_t used = out.size();
            out.resize(used * 2);
            // Resizing may move the buffer, so the encoder is pointed again just behind the bytes
            // already written.
            stream.next_out = reinterpret_cast<uint8_t*>(out.data() + used);
            stream.avail_out = out.size() - used;
        }
    }
    const size_t produced = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode failed");
    out.resize(produced);
    return out;
}

}  // namespace ql::test
