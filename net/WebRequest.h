#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ql {

// One HTTP transfer on the client's shared HTTP transport (libcurl): a URL,
// a method, a raw upload with its content type, extra headers, a buffering
// download and a time-out. Start begins the transfer; its completion
// callback runs on the synchronisation context that was current at Start
// (the main thread for the client's requests), or on a pool thread when
// there was none. Abort ends a running transfer as a connection error;
// destroying the request aborts it too, and the callback is then never
// called.
//
// The body is buffered in memory up to MaxBodySize (16 MiB unless set): a
// larger body, announced or arriving, ends the transfer at once as a
// data-processing error whose OversizedBodySize says how many bytes were
// announced or had arrived.
//
// TLS peers and host names are always verified; only http and https are
// spoken; redirects are never followed, so no header (a session token in
// the body, a device id) goes to a host the caller did not name.
//
// Threading: the request object belongs to the thread that made it; the
// transfer shares only its own state with it.
class WebRequest {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    WebRequest(std::string url, std::string method);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const;
    const std::string& Method() const;

    void SetUploadData(std::vector<std::uint8_t> body, std::string contentType);
    void SetRequestHeader(std::string name, std::string value);
    // Zero means no limit.
    void SetTimeout(std::chrono::milliseconds timeout);
    // Trusted certificate authorities other than the system's (tests).
    void SetCaInfo(std::string caFile);
    static constexpr std::uint64_t DefaultMaxBodySize = 16 * 1024 * 1024;
    void SetMaxBodySize(std::uint64_t bytes);

    // Starts the transfer once; a second call does nothing.
    void Start(std::function<void()> completed);
    void Abort();

    bool IsDone() const;
    Result GetResult() const;
    long ResponseCode() const;
    // The transfer's error text, empty on success.
    std::string Error() const;
    // The downloaded body (complete once IsDone).
    std::vector<std::uint8_t> DownloadedData() const;
    // Set when the body was refused for its size: the announced length, or
    // the bytes that had arrived when it passed the limit.
    std::optional<std::uint64_t> OversizedBodySize() const;

    // What the transfer shares with the request (opaque).
    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace ql
