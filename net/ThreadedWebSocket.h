#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/WebSocket.h"

namespace ql {

// The websocket of the main server, the world client and other message
// peers. Callers on any thread queue binary messages with Write and poll
// whole messages with TryRead; the network is served by a thread the socket
// owns, which runs the connection, a reading loop that receives each
// message whole (gunzipping it first when gzip is on) into the read queue,
// and a writing loop that sends at most one queued message per 10 ms pass.
//
// Safety: TLS verifies the peer against the system's authorities (and a
// trusted file when set), sends the host name and checks that the
// certificate names it. A message larger than MaxMessageSize, or one that
// inflates beyond MaxInflatedSize, closes the socket with TooBig instead of
// taking memory. The connect timeout bounds TCP, TLS and the upgrade
// together. Queue stamps use a steady clock.
//
// Threading: every member may be called from any thread. The stream itself
// is touched only on the socket's thread: Close posts its work there. The
// destructor closes and joins that thread (at most about a second).
class ThreadedWebSocket final : public WebSocket {
public:
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{15000};
    static constexpr std::size_t DefaultMaxMessageSize = 16u * 1024 * 1024;
    // The pause of the writing loop between two passes.
    static constexpr std::chrono::milliseconds WritePass{10};

    // Throws ArgumentException "Unsupported protocol: <scheme>" for a scheme
    // other than ws and wss.
    ThreadedWebSocket(const std::string& url, bool enableGzipCompression);
    ~ThreadedWebSocket() override;

    // Settings; they take effect at the next ConnectAsync.
    void SetConnectTimeout(std::chrono::milliseconds timeout);
    // The writing loop's pause between passes (WritePass by default); 0
    // polls without pause, for measurements.
    void SetWritePass(std::chrono::milliseconds pass);
    // A PEM file of authorities trusted besides the system's.
    void SetTrustedCaFile(std::string path);
    // The largest message read, compressed or not.
    void SetMaxMessageSize(std::size_t bytes);
    // The largest inflated message (gzip only).
    void SetMaxInflatedSize(std::size_t bytes);

    bool IsConnected() const override;
    // Ends when the socket is open and both loops run. Fails with
    // ConnectionErrorException (the failure as inner exception, its message
    // or "ERR_UNKNOWN") while the network is reachable, otherwise with
    // ConnectionNotFoundException; both carry the diagnostics, CloseCode
    // Abnormal. Cancelling the current context's token abandons the attempt.
    // The socket must outlive the returned task.
    base::Task<> ConnectAsync() override;
    // Queues one binary message; nothing when empty or not connected.
    void Write(std::vector<std::uint8_t> bytes) override;
    bool TryRead(std::vector<std::uint8_t>& bytes) override;
    // Keeps a close code already recorded, stops both loops and starts the
    // closing handshake (status 1000) without waiting for it.
    void Close(WebSocketCloseCode code) override;

    struct Connection;

private:
    std::shared_ptr<Connection> _connection;
};

}  // namespace ql
