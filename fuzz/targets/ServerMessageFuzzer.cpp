// A server message after inflation, through the dispatcher: its copy and
// verification on the reader thread, then its dispatch (no listeners, so
// every signal costs only the listener test). The gzip road and the inflated
// road must read the same message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "base/Exceptions.h"
#include "net/ServerMessageDispatcher.h"
#include "protocol/Gzip.h"
#include "protocol/ServerFrame.h"

namespace {

struct Summary {
    int type = 0;
    std::optional<std::string> id;
    uint32_t sequence = 0;
    uint8_t contentType = 0;
    bool roomEvent = false;
    bool operator==(const Summary&) const = default;
};

Summary Summarise(const ql::ReceivedServerMessage& message) {
    Summary s;
    s.type = static_cast<int>(message.Type());
    if (const auto id = message.Id())
        s.id = std::string(*id);
    s.sequence = message.Sequence();
    s.contentType = message.ContentType();
    s.roomEvent = message.IsRoomEvent();
    return s;
}

// Compresses with zlib's gzip wrapper, as the server does.
std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        __builtin_trap();
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        __builtin_trap();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<Summary> inflated;
    try {
        const auto frame = ql::ServerFrame::FromInflated(std::vector<uint8_t>(data, data + size));
        const auto message = ql::ServerMessageDispatcher::Read(frame);
        inflated = Summarise(message);
        try {
            ql::ServerMessageDispatcher::Dispatch(message);
        } catch (const ql::base::Exception&) {
        }
    } catch (const ql::base::Exception&) {
    }

    static ql::GzipInflater inflater(ql::Gzip::DefaultMaxInflatedSize);
    std::optional<Summary> gzipped;
    try {
        gzipped = Summarise(ql::ServerMessageDispatcher::Read(inflater, Gzip({data, size})));
    } catch (const ql::base::Exception&) {
    }
    if (inflated != gzipped)
        __builtin_trap();
    return 0;
}
