#pragma once

#include <cstdint>

namespace ql {

// Why a socket failed, in the numbers of the platform's websocket client;
// Unknown for a failure that has none of them.
enum class WebSocketError : std::int32_t {
    Unknown = -1,
    Success = 0,
    InvalidMessageType = 1,
    Faulted = 2,
    NativeError = 3,
    NotAWebSocket = 4,
    UnsupportedVersion = 5,
    UnsupportedProtocol = 6,
    HeaderError = 7,
    ConnectionClosedPrematurely = 8,
    InvalidState = 9,
};

}  // namespace ql
