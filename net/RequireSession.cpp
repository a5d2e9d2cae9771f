/*
 * Turns an absent session into an exception, so that callers receive a non-null pointer.
 */
#include "net/RequireSession.h"

#include <string>

#include "base/Exceptions.h"
#include "net/Session.h"

namespace ql {

std::shared_ptr<Session> RequireLoadedSession(std::string_view consequence) {
    auto session = Session::Instance();
    if (!session) {
        std::string message = "The session is not loaded";
        // Without a consequence the message is just "The session is not loaded.", with no
        // semicolon.
        if (!consequence.empty())
            message.append("; ").append(consequence);
        throw base::InvalidOperationException(message + ".");
    }
    return session;
}

}  // namespace ql
