#pragma once

#include <coroutine>

namespace ql {

// Awaiting it continues on a pool thread: at once when the code already runs
// off the main synchronisation context.
struct SwitchToWorkerThreadAwaiter {
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

}  // namespace ql
