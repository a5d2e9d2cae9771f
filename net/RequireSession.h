#pragma once

#include <memory>
#include <string_view>

namespace ql {

class Session;

// The loaded session, for a request about to be sent; without one,
// InvalidOperationException "The session is not loaded; {consequence}.".
std::shared_ptr<Session> RequireLoadedSession(std::string_view consequence = {});

}  // namespace ql
