#pragma once

#include <exception>
#include <memory>
#include <mutex>

#include "base/CancellationToken.h"
#include "base/Task.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/async/AsyncTask.h"

namespace ql {

namespace detail {

[[noreturn]] void ThrowToTaskOutsideContext();

// The registration on the context's token, disposed by whichever comes
// first: the task settling or the cancellation itself.
class ToTaskRegistration {
public:
    void Set(base::CancellationTokenRegistration registration) {
        std::lock_guard lock(_mutex);
        if (_disposed)
            registration.Unregister();
        else
            _registration = std::move(registration);
    }
    void Dispose() {
        base::CancellationTokenRegistration registration;
        {
            std::lock_guard lock(_mutex);
            _disposed = true;
            registration = std::move(_registration);
        }
        // Never waits: the settling may run inside the cancellation callback.
        registration.Unregister();
    }

private:
    std::mutex _mutex;
    bool _disposed = false;
    base::CancellationTokenRegistration _registration;
};

}  // namespace detail

// The asynchronous task as a base::Task<T> for code inside a context: it
// ends with the task's value or exception, or with AsyncCancelException when
// the current context is cancelled first, which also cancels the task's
// chain. Throws InvalidOperationException outside every context.
template <class T>
base::Task<T> ToTask(const std::shared_ptr<AsyncTask<T>>& task) {
    auto context = AsyncContext::Current();
    if (!context)
        detail::ThrowToTaskOutsideContext();
    base::TaskCompletionSource<T> source;
    auto registration = std::make_shared<detail::ToTaskRegistration>();
    auto next = task->Tap([registration](const std::shared_ptr<AsyncTask<T>>&) { registration->Dispose(); });
    auto observation = next->Observe([source](const T& value) { source.TrySetResult(value); },
                                     [source](std::exception_ptr error) { source.TrySetException(error); });
    std::weak_ptr<AsyncTask<T>> weakNext = next;
    registration->Set(context->CancellationToken().Register([observation, weakNext, source] {
        observation->Dispose();
        if (auto chained = weakNext.lock())
            chained->CancelChain();
        source.TrySetException(std::make_exception_ptr(AsyncCancelException()));
    }));
    return source.GetTask();
}

}  // namespace ql
