#pragma once

#include <exception>

#include "base/Exceptions.h"

namespace ql {

// How the cancellation of an asynchronous task reaches its observers and
// continuations. It is deliberately not an operation-cancelled exception:
// code that catches those (a context's run) must not swallow it. Every report
// of a cancellation makes a new instance.
class AsyncTaskCancelledException : public base::Exception {
public:
    AsyncTaskCancelledException() : base::Exception("Async task was cancelled.") {}
};

// True when the exception is an AsyncTaskCancelledException or derives from it.
bool IsAsyncTaskCancelledException(const std::exception_ptr& error) noexcept;

// A new AsyncTaskCancelledException.
std::exception_ptr NewAsyncTaskCancelledException();

}  // namespace ql
