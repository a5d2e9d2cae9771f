#pragma once

namespace ql {

// What the app foundation reads of the server session: the session module
// registers under this interface. Main thread.
class ISession {
public:
    virtual ~ISession() = default;

    // True while the session is connecting or connected, false once it is
    // disconnected.
    virtual bool IsConnected() const = 0;
    // True when the session has a socket and the socket reports itself
    // connected.
    virtual bool IsSocketConnected() const = 0;
};

}  // namespace ql
