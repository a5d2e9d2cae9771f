#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/networking/SocketDiagnostics.h"
#include "base/TaskFwd.h"
#include "net/WebSocketCloseCode.h"
#include "net/WebSocketError.h"
#include "net/WebSocketType.h"

namespace ql {

// The client's message socket: whole binary messages out, whole messages
// in, without the caller ever waiting on the network. An object serves one
// connection: created with its URL, connected once, closed once.
//
// The recorded state (close code, socket error, connect and disconnect
// times) is written by the socket's own thread and read from any thread.
class WebSocket {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The parts of a ws or wss URL.
    struct Address {
        std::string Scheme;
        std::string Host;
        std::uint16_t Port = 0;
        // Path and query, at least "/".
        std::string Target;

        bool IsSecure() const { return Scheme == "wss"; }
        // Scheme and host in lower case, the port only when it is not the
        // scheme's own.
        std::string AbsoluteUri() const;
    };

    virtual ~WebSocket() = default;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    virtual bool IsConnected() const = 0;
    virtual base::Task<> ConnectAsync() = 0;
    virtual void Write(std::vector<std::uint8_t> bytes) = 0;
    virtual bool TryRead(std::vector<std::uint8_t>& bytes) = 0;
    virtual void Close(WebSocketCloseCode code) = 0;

    WebSocketCloseCode CloseCode() const;
    void SetCloseCode(WebSocketCloseCode code);
    std::optional<WebSocketError> SocketError() const;
    std::optional<TimePoint> ConnectedAt() const;
    std::optional<TimePoint> DisconnectedAt() const;
    const Address& Uri() const { return _uri; }

    // The diagnostics of a socket, or of none, at this moment.
    static ql::SocketDiagnostics Diagnostics(const WebSocket* socket);

    // The host name of the world game servers; a socket whose URI holds it
    // is classified as World. Empty classifies none.
    static void SetWorldServerHost(std::string host);
    static std::string WorldServerHost();

    // Throws ArgumentException "Unsupported protocol: <scheme>" for any
    // scheme but ws and wss, and FormatException for a URL it cannot read.
    static Address ParseUrl(const std::string& url);

protected:
    explicit WebSocket(const std::string& url) : _uri(ParseUrl(url)) {}

    // Sets the close code only while none is set; answers whether it did.
    bool SetCloseCodeIfNotSet(WebSocketCloseCode code);
    void SetSocketError(std::optional<WebSocketError> error);
    void SetConnectedAt(std::optional<TimePoint> time);
    void SetDisconnectedAt(std::optional<TimePoint> time);

private:
    mutable std::mutex _stateMutex;
    WebSocketCloseCode _closeCode = WebSocketCloseCode::NotSet;
    std::optional<WebSocketError> _socketError;
    std::optional<TimePoint> _connectedAt;
    std::optional<TimePoint> _disconnectedAt;
    const Address _uri;
};

}  // namespace ql
