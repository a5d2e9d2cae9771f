#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CancellationToken.h"

namespace ql {

// One blocking HTTP GET at a time over libcurl, with TLS verification on,
// redirects followed (http and https only, at most five), and the two things
// a content client needs from its HTTP layer: the status and length as soon
// as the final response headers are in, and the body streamed block by block
// to a callback. The connection is kept for the object's next request.
//
// Cancellation and timeouts are checked every few milliseconds: the token's
// cancellation aborts at once; the timeout bounds the wait for the response
// headers and every silence inside the body.
//
// Threading: Get blocks the calling thread (run it on a pool thread); one
// transfer at a time per object. The callbacks run on that thread.
class HttpTransfer {
public:
    enum class Failure { None, Cancelled, TimedOut, Network };

    struct Result {
        long status = 0;
        bool headersReceived = false;
        // Bytes handed to the data callback.
        uint64_t bodyBytes = 0;
        Failure failure = Failure::None;
        std::string error;
    };

    struct Options {
        std::vector<std::pair<std::string, std::string>> headers;
        // Zero: no timeout.
        std::chrono::milliseconds timeout{0};
        base::CancellationToken cancellation;
    };

    // Called once with the final status and the announced length (absent
    // without a Content-Length). Returning false skips the body.
    using HeadersCallback = std::function<bool(long status, std::optional<uint64_t> contentLength)>;
    // Called per received block. An exception aborts the transfer and is
    // rethrown by Get.
    using DataCallback = std::function<void(const uint8_t* data, size_t size)>;

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    Result Get(const std::string& url, const Options& options, const HeadersCallback& onHeaders,
               const DataCallback& onData);

    struct Impl;

private:
    Impl* _impl;
};

}  // namespace ql
