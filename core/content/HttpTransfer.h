#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/CancellationToken.h"
#include "base/TaskFwd.h"

namespace ql {

// One HTTP exchange over libcurl, run with every other exchange of the
// process on one multi handle that a single transport thread drives, so a
// transfer that waits for bytes holds no thread of its own. TLS peers and
// host names are always verified and only http and https are spoken.
//
// The exchange completes its send at the final response headers (status and
// announced length); the body is then pulled block by block with ReadAsync.
// While the reader falls behind, at most a few blocks are buffered and the
// connection is paused, so a body is never held in memory as a whole.
//
// Cancellation (the token given to Start, Abort, or dropping the last
// handle) ends the exchange at once: pending and later waits complete, the
// connection is closed by the transport thread shortly after.
//
// Threading: ResponseHeadersAsync and ReadAsync may be called from any
// thread, one read at a time. Tasks that must wait complete on a pool thread
// (never on the transport thread, which runs no caller code); a read that
// buffered bytes can satisfy completes at once.
class HttpTransfer {
public:
    enum class Failure { None, Cancelled, TimedOut, Network };

    struct Request {
        std::string url;
        std::string method = "GET";
        // Sent as the request body when not empty, or when the method is POST.
        std::vector<uint8_t> body;
        std::vector<std::pair<std::string, std::string>> headers;
        // At most five redirects, to http and https only.
        bool followRedirects = true;
        // Bounds the wait for the response headers and every silence inside
        // the body (time the reader leaves the body unread does not count).
        // Zero: none.
        std::chrono::milliseconds idleTimeout{0};
        // Bounds the whole exchange. Zero: none.
        std::chrono::milliseconds totalTimeout{0};
        // Trusted certificate authorities other than the system's.
        std::string caInfo;
    };

    struct Head {
        // False when the exchange ended before the final headers; Failure
        // and Error say why.
        bool received = false;
        long status = 0;
        // Absent without a Content-Length.
        std::optional<uint64_t> contentLength;
    };

    static std::shared_ptr<HttpTransfer> Start(Request request, base::CancellationToken cancellation = {});
    // Initialises libcurl and starts the transport thread now, so that the
    // first exchange does not pay for it.
    static void StartTransport();

    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    base::Task<Head> ResponseHeadersAsync();

    // Copies up to buffer.size() body bytes into buffer (which must stay
    // valid until the task ends). Zero: the body is complete, or the
    // exchange failed (see Failure).
    base::Task<size_t> ReadAsync(std::span<uint8_t> buffer);

    void Abort();

    // Meaningful once the headers task or a read reported the end.
    Failure GetFailure() const;
    std::string Error() const;

    // Body bytes handed to the reader so far.
    uint64_t BytesRead() const;

    struct State;
    explicit HttpTransfer(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> _state;
};

}  // namespace ql
