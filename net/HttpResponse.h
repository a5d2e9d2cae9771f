#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/Http_generated.h"
#include "protocol/VerifiedBuffer.h"

namespace ql {

// The answer of one HTTP request: the body, the status and whether it came
// from HttpManager::SendAsync, that is whether the body is an HTTPResponse
// envelope. Copies share the body. Immutable; any thread.
class HttpResponse {
public:
    HttpResponse() = default;
    HttpResponse(std::vector<std::uint8_t> payload, std::int64_t responseCode, bool isFlatBuffer = false);

    // The body; empty when the answer had none.
    const std::vector<std::uint8_t>& Payload() const { return *_payload; }
    std::int64_t ResponseCode() const { return _responseCode; }
    // Left empty by the HTTP layer.
    const std::string& Error() const { return _error; }
    bool IsFlatBuffer() const { return _isFlatBuffer; }
    void SetIsFlatBuffer(bool value) { _isFlatBuffer = value; }

    // The HTTPResponse at the root of the body, verified before any field is
    // read. Throws InvalidOperationException "Response is not a flatbuffer,
    // please use HttpManager.SendAsync" for a plain web response,
    // HttpException 415 for an empty body and ProtocolException for a body
    // that is no valid envelope. The view reads this response's body: keep
    // the response while using it.
    VerifiedBuffer<fbs::networking::http::HTTPResponse> UnpackFlatBuffer() const;

private:
    std::shared_ptr<const std::vector<std::uint8_t>> _payload =
        std::make_shared<const std::vector<std::uint8_t>>();
    std::int64_t _responseCode = 0;
    std::string _error;
    bool _isFlatBuffer = false;
};

}  // namespace ql
