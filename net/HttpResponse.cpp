/*
 * Stores an answer's body in shared constant storage and opens it as an envelope on request.
 */
#include "net/HttpResponse.h"

#include "base/Exceptions.h"
#include "net/HttpException.h"
#include "protocol/HttpEnvelope.h"

namespace ql {

HttpResponse::HttpResponse(std::vector<std::uint8_t> payload, std::int64_t responseCode, bool isFlatBuffer)
    : _payload(std::make_shared<const std::vector<std::uint8_t>>(std::move(payload))),
      _responseCode(responseCode),
      _isFlatBuffer(isFlatBuffer) {}

VerifiedBuffer<fbs::networking::http::HTTPResponse> HttpResponse::UnpackFlatBuffer() const {
    // The flag is checked before the body, so an empty plain web answer reports the wrong kind of
    // response, not an empty payload.
    if (!_isFlatBuffer)
        throw base::InvalidOperationException(
            "Response is not a flatbuffer, please use HttpManager.SendAsync");
    if (_payload->empty())
        throw HttpException::EmptyPayload();
    return HttpEnvelope::ReadResponse(*_payload);
}

}  // namespace ql
