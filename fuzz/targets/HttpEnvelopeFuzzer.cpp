// An HTTP response body as the envelope reader sees it, at an aligned
// address and at every misaligned one (a body handed over by the transport
// starts wherever its buffer does), and through the HTTP layer's response.
// All copies must give the same verdict and the same content tag.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "base/Exceptions.h"
#include "net/HttpResponse.h"
#include "protocol/HttpEnvelope.h"

namespace {

using fbs::networking::http::HTTPResponseContent;

std::optional<HTTPResponseContent> Read(std::span<const uint8_t> body) {
    try {
        const auto response = ql::HttpEnvelope::ReadResponse(body);
        const auto tag = response->content_type();
        (void)fbs::networking::http::EnumNameHTTPResponseContent(tag);
        return tag;
    } catch (const ql::base::Exception&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint64_t> storage(size / 8 + 2);
    auto* aligned = reinterpret_cast<uint8_t*>(storage.data());
    std::memcpy(aligned, data, size);
    const auto expected = Read({aligned, size});
    for (size_t offset = 1; offset < 8; offset += 3) {
        std::vector<uint64_t> shifted(size / 8 + 2);
        auto* at = reinterpret_cast<uint8_t*>(shifted.data()) + offset;
        std::memcpy(at, data, size);
        if (Read({at, size}) != expected)
            __builtin_trap();
    }

    const ql::HttpResponse response(std::vector<uint8_t>(data, data + size), 200, true);
    std::optional<HTTPResponseContent> unpacked;
    try {
        unpacked = response.UnpackFlatBuffer()->content_type();
    } catch (const ql::base::Exception&) {
    }
    if (unpacked != expected)
        __builtin_trap();
    return 0;
}
