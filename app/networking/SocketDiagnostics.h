#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ql {

// The state of a socket at a failure, carried by connection exceptions: the
// socket's kind, whether the network was reachable, the socket error, the
// close code and when the socket connected and disconnected. The kinds,
// errors and close codes are the socket's own numbers.
struct SocketDiagnostics {
    std::int32_t SocketType = 0;
    bool IsNetworkReachable = false;
    std::optional<std::int32_t> SocketError;
    std::int32_t CloseCode = 0;
    std::optional<std::chrono::system_clock::time_point> ConnectedAt;
    std::optional<std::chrono::system_clock::time_point> DisconnectedAt;
};

}  // namespace ql
