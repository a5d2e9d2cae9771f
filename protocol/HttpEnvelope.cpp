/*
 * Turns a request table into the bytes of an HTTP request body, and opens a response body for
 * verified reading.
 */
#include "protocol/HttpEnvelope.h"

#include "protocol/ProtocolException.h"

namespace ql {

namespace http = fbs::networking::http;

// The request offset has to come from this same builder, because an offset means nothing in
// another buffer.
std::vector<uint8_t> HttpEnvelope::CreateRequest(PooledBuilder builder, http::HTTPRequestContent type,
                                                 flatbuffers::Offset<void> request, std::string_view version,
                                                 std::optional<std::string_view> sessionToken) {
    // FlatBuffers cannot write a string while a table is open, so both strings are finished before
    // CreateHTTPRequest starts its table.
    const auto versionOffset = builder->CreateString(version.data(), version.size());
    // A null offset leaves the field out of the table. A token that is present but empty is still
    // written, as a string of length 0.
    const auto tokenOffset = sessionToken ? builder->CreateString(sessionToken->data(), sessionToken->size())
                                          : flatbuffers::Offset<flatbuffers::String>();
    builder->Finish(http::CreateHTTPRequest(*builder, type, request, versionOffset, tokenOffset));
    return FlatBufferBuilderPool::ReleaseSizedByteArray(std::move(builder));
}

VerifiedBuffer<http::HTTPResponse> HttpEnvelope::ReadResponse(std::span<const uint8_t> body) {
    if (body.empty()) {
        throw ProtocolException("The HTTP response body is empty.", 415);
    }
    return VerifiedBuffer<http::HTTPResponse>::Open(body, "An HTTP response body");
}

}  // namespace ql
