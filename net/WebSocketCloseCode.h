#pragma once

#include <cstdint>

namespace ql {

// The close status a socket reports: the websocket protocol's codes that the
// client tells apart, and NotSet while no close has happened. A peer's code
// outside this list is reported as Undefined.
enum class WebSocketCloseCode : std::int32_t {
    NotSet = 0,
    Normal = 1000,
    Away = 1001,
    ProtocolError = 1002,
    UnsupportedData = 1003,
    Undefined = 1004,
    NoStatus = 1005,
    Abnormal = 1006,
    InvalidData = 1007,
    PolicyViolation = 1008,
    TooBig = 1009,
    MandatoryExtension = 1010,
    ServerError = 1011,
    TlsHandshakeFailure = 1015,
};

// True for the codes of the list above other than NotSet.
bool IsDefinedCloseCode(int code);

}  // namespace ql
