#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ql::test {

// The main server's HTTP endpoint on 127.0.0.1, on an ephemeral port, for
// tests: every request is read whole, its HTTPRequest body verified and
// decoded, and recorded; the answer is the next scripted reply (500 when
// none is left). Each connection is served on a thread of its own and
// closed after one answer. The server stops by itself at its deadline.
//
// Threading: Enqueue, Requests and WaitForRequests may be called from any
// thread.
class MainServer {
public:
    struct Reply {
        enum class Kind { Answer, NoAnswer, Drop };
        Kind kind = Kind::Answer;
        int status = 200;
        std::vector<std::uint8_t> body;
        std::string location;

        // A 200 carrying an HTTPResponse envelope with the given bytes.
        static Reply FlatBuffer(std::vector<std::uint8_t> bytes);
        // A 200 whose HTTPResponse holds an ErrorResponse with the message.
        static Reply ErrorResponse(const std::string& message);
        static Reply EmptyOk();
        static Reply Status(int status);
        static Reply Redirect(int status, std::string location);
        // Reads the request and never answers until the server stops.
        static Reply NoAnswer();
        // Reads the request and closes the connection without a byte.
        static Reply Drop();
    };

    struct Request {
        std::string method;
        std::string target;
        std::string query;
        std::string contentType;
        std::optional<std::string> clientDeviceId;
        std::vector<std::uint8_t> body;
        // Set when the body verified as an HTTPRequest.
        bool isEnvelope = false;
        std::uint8_t contentKind = 0;
        std::string version;
        std::optional<std::string> sessionToken;
    };

    // A certificate and its key in PEM files, for a server that speaks TLS.
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
    };

    // Writes a fresh self-signed certificate for 127.0.0.1 into `folder`
    // with the openssl command; no key is ever committed.
    static Tls MakeSelfSignedCertificate(const std::string& folder);

    explicit MainServer(std::chrono::milliseconds deadline = std::chrono::seconds(60));
    explicit MainServer(Tls tls, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    ~MainServer();
    MainServer(const MainServer&) = delete;
    MainServer& operator=(const MainServer&) = delete;

    std::uint16_t Port() const { return _port; }
    // "http://127.0.0.1:<port>/api", or https with TLS.
    std::string HttpUrl() const;
    // TLS handshakes that did not complete (the client refused the peer).
    int FailedHandshakes() const;

    void Enqueue(Reply reply);
    std::vector<Request> Requests() const;
    // Waits until at least `count` requests arrived; false after `timeout`.
    bool WaitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct Impl;

private:
    void Open(std::chrono::milliseconds deadline);

    std::unique_ptr<Impl> _impl;
    std::uint16_t _port = 0;
};

}  // namespace ql::test
