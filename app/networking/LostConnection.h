#pragma once

#include <chrono>
#include <exception>

namespace ql {

// A loss of the session's connection that may still be restored: the
// ConnectionException it ended with and when (UTC) it was first lost.
struct LostConnection {
    std::exception_ptr Exception;
    std::chrono::system_clock::time_point Time;
};

}  // namespace ql
