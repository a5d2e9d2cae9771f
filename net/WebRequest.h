#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ql {

// One HTTP transfer run by the platform's HTTP client (libcurl) on a thread
// of its own: a URL, a method, a raw upload with its content type, extra
// headers, a buffering download and a time-out. Start begins the transfer;
// its completion callback runs on the synchronisation context that was
// current at Start (the main thread for the client's requests), or on the
// transfer's thread when there was none. Abort ends a running transfer as a
// connection error; destroying the request aborts it too, and the callback
// is then never called.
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

    // What the transfer's thread shares with the request (opaque).
    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace ql
