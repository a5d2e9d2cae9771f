#pragma once

#include "base/TaskFwd.h"
#include "protocol/ClientRequest.h"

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
    // Writes a converted request (one that awaits no answer) once the
    // session is connected; ends when it is queued on the socket.
    virtual base::Task<> WriteRequestAsync(ClientRequest request) = 0;
};

}  // namespace ql
