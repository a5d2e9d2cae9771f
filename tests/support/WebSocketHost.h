#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MainServer.h"

namespace ql::test {

// A websocket server on 127.0.0.1, on an ephemeral port, with its own io
// thread, for tests of the client's socket: one per test, stopping by itself
// at its deadline. Optionally TLS with a certificate from
// MainServer::MakeSelfSignedCertificate.
//
// Scripted from the test thread: what the host sends goes to the latest
// accepted connection, in order (commands given before the upgrade is done
// wait for it). It records every upgrade request (target and headers) and
// every message that arrives, with its arrival time on the steady clock, and
// the close status the client sent.
//
// Threading: every member may be called from any thread.
class WebSocketHost {
public:
    enum class Upgrade {
        Accept,
        // Answers the upgrade with 403 and closes.
        Refuse,
        // Reads the upgrade request and never answers it.
        NeverAnswer,
    };

    struct Options {
        Upgrade upgrade = Upgrade::Accept;
        std::optional<MainServer::Tls> tls;
        std::chrono::milliseconds deadline = std::chrono::seconds(30);
    };

    struct UpgradeRequest {
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;

        // The value of the first header of that name (any case), or none.
        std::optional<std::string> Header(const std::string& name) const;
    };

    struct Message {
        std::vector<std::uint8_t> data;
        bool binary = true;
        std::chrono::steady_clock::time_point arrival;
    };

    WebSocketHost();
    explicit WebSocketHost(Options options);
    ~WebSocketHost();
    WebSocketHost(const WebSocketHost&) = delete;
    WebSocketHost& operator=(const WebSocketHost&) = delete;

    std::uint16_t Port() const { return _port; }
    // "ws://127.0.0.1:<port><path>", wss with TLS.
    std::string Url(const std::string& path = "/socket") const;

    // One message, binary or text, in frames of at most frameSize bytes (0:
    // one frame).
    void Send(std::vector<std::uint8_t> data, std::size_t frameSize = 0);
    void SendGzip(const std::vector<std::uint8_t>& data, std::size_t frameSize = 0);
    void SendText(const std::string& text);
    // Starts the closing handshake with that status.
    void Close(std::uint16_t code);
    // Drops the TCP connection without a close frame.
    void Drop();

    std::vector<UpgradeRequest> Upgrades() const;
    std::vector<Message> Received() const;
    // The status of the client's close frame, once one arrived.
    std::optional<std::uint16_t> ClientCloseCode() const;
    // TLS handshakes that did not complete (the client refused the peer).
    int FailedHandshakes() const;
    // The server name each TLS client asked for (empty when it sent none),
    // failed handshakes included.
    std::vector<std::string> ServerNames() const;
    // Connections accepted at the TCP level.
    int Connections() const;

    // Each waits at most `timeout`; false when the condition did not come.
    bool WaitForUpgrades(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForReceived(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForClientClose(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForFailedHandshakes(int count,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Until the connection ended (closed, dropped or failed).
    bool WaitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // A gzip stream of the bytes, made with zlib's deflate.
    static std::vector<std::uint8_t> Gzip(const std::vector<std::uint8_t>& data);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
    std::uint16_t _port = 0;
};

}  // namespace ql::test
