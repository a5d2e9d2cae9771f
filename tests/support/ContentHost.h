#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ql::test {

// A scripted HTTP/1.1 server on 127.0.0.1 (an ephemeral port), standing for
// a content-delivery or storage host in tests. It runs on its own io thread
// and stops by itself after its deadline. Routes are matched on the exact
// request target; an unscripted target answers 404. Every request is
// recorded with its headers (names in lower case) and arrival time.
//
// Threading: routes may be set and records read from any thread; handlers
// run on the server's io thread.
class ContentHost {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;
        std::chrono::steady_clock::time_point arrival;

        std::string Header(const std::string& lowerCaseName) const;
        bool HasHeader(const std::string& lowerCaseName) const { return headers.count(lowerCaseName) > 0; }
    };

    struct Response {
        int status = 200;
        std::string body;
        // Without a length: the body is sent in chunks.
        bool chunked = false;
        std::map<std::string, std::string> headers;
        // Wait this long before the status line.
        std::chrono::milliseconds headerDelay{0};
        // Send only this many body bytes, then hold the connection silent
        // until the server stops or stallFor has passed, then drop it (or,
        // with resumeAfterStall, send the rest).
        size_t stallAfter = SIZE_MAX;
        std::chrono::milliseconds stallFor{60000};
        bool resumeAfterStall = false;
        // Body bytes per write, with a pause between writes.
        size_t writeSize = 64 * 1024;
        std::chrono::milliseconds writePause{0};
    };

    using Handler = std::function<Response(const Request&)>;

    explicit ContentHost(std::chrono::seconds deadline = std::chrono::seconds(120));
    ~ContentHost();
    ContentHost(const ContentHost&) = delete;
    ContentHost& operator=(const ContentHost&) = delete;

    uint16_t Port() const { return _port; }
    // "http://127.0.0.1:<port>"
    std::string Origin() const;

    void Route(const std::string& target, Response response);
    void Route(const std::string& target, Handler handler);

    std::vector<Request> Requests() const;
    std::vector<Request> RequestsFor(const std::string& target) const;
    // Waits (bounded) until at least count requests arrived.
    bool WaitForRequests(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const;

    // A 200 answer with an ETag of the body's MD5 that answers 304 to an
    // "if-none-match" carrying that tag.
    static Handler WithETag(std::string body);

    struct Impl;

private:
    // The coroutines of the io thread point at it; it goes only after that
    // thread has stopped.
    std::unique_ptr<Impl> _impl;
    uint16_t _port = 0;
};

}  // namespace ql::test
