#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/FlatBufferBuilderPool.h"
#include "protocol/Http_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

// The bodies of the HTTP exchanges that precede the socket session.
class HttpEnvelope {
public:
    // Finishes the request table already built in the builder as an
    // HTTPRequest with the client version and the session token (absent when
    // none is held), returns the builder to the pool and the body bytes. A
    // missing request or version throws FlatBufferCheckException and nothing
    // is returned.
    static std::vector<uint8_t> CreateRequest(PooledBuilder builder,
                                              fbs::networking::http::HTTPRequestContent type,
                                              flatbuffers::Offset<void> request, std::string_view version,
                                              std::optional<std::string_view> sessionToken);

    // Verifies a response body. An empty body is not a FlatBuffers response
    // and throws ProtocolException with status 415; a malformed one throws
    // ProtocolException. The caller keeps the body alive while reading.
    static VerifiedBuffer<fbs::networking::http::HTTPResponse> ReadResponse(std::span<const uint8_t> body);
};

}  // namespace ql
