#pragma once

#include <coroutine>

namespace ql {

// Awaiting it continues on the main thread: at once when the code already
// runs under the main synchronisation context, otherwise on a later turn of
// the main thread. It never drops the resumption: with no main context to
// post to it throws InvalidOperationException.
struct SwitchToMainThreadAwaiter {
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

}  // namespace ql
