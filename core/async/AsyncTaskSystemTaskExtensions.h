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

// The members of AsyncTask that run system tasks, defined here with the
// coroutine type they need, so that AsyncTask.h needs only its name.

template <class T>
template <class F>
base::Task<> AsyncTask<T>::RunSystemTask(F function, Resolve resolve, Reject reject,
                                         std::shared_ptr<ContextSlot> slot, TokenPtr chainToken) {
    if (!slot->Begin()) {
        slot->Forget();
        co_return;
    }
    std::exception_ptr error;
    bool succeeded = false;
    T value{};
    try {
        base::Task<T> inner = function();
        value = co_await inner;
        succeeded = true;
    } catch (const AsyncCancelException&) {
        error = NewAsyncTaskCancelledException();
    } catch (...) {
        error = std::current_exception();
    }
    chainToken->SetOnCancelled(nullptr);
    try {
        if (succeeded)
            resolve(std::move(value));
        else
            reject(std::move(error));
    } catch (...) {
        slot->Forget();
        throw;
    }
    slot->Forget();
}

template <class T>
template <class F>
typename AsyncTask<T>::Ptr AsyncTask<T>::CreateFromSystemTask(F function, SystemTaskRunner runner) {
    auto slot = std::make_shared<ContextSlot>();
    auto task = WithJob(
        [function = std::move(function), runner = std::move(runner), slot](
            const std::shared_ptr<IAsyncTaskExecutionState>& state, Resolve resolve, Reject reject) mutable {
            // A cancelled chain reaches the task's observers only once the
            // function has finished; cancelling the context at once makes it
            // finish now instead of when its own waits end.
            auto chainToken = state->CancellationToken();
            chainToken->SetOnCancelled([slot, reject] {
                // A context cancelled before its run begins never calls
                // the function, so nothing else would end the task.
                const bool abandoned = slot->Abandon();
                slot->Cancel();
                if (abandoned)
                    reject(NewAsyncTaskCancelledException());
            });
            // The runner keeps this function until the context's run ends.
            auto context = runner([function, resolve, reject, slot, chainToken]() mutable -> base::Task<> {
                return RunSystemTask(function, resolve, reject, slot, chainToken);
            });
            slot->Store(std::move(context));
            if (state->IsCancelled() && slot->Abandon()) {
                slot->Cancel();
                reject(NewAsyncTaskCancelledException());
            }
        },
        AsyncTaskManager::ImmediateDispatcher());
    return task->Tap([slot](const Ptr& ended) {
        if (ended->IsCancelled())
            slot->Cancel();
    });
}

template <class T>
base::Task<VoidResult> AsyncTask<T>::FrameDelayAsync(int frames) {
    int remaining = frames;
    while (true) {
        const int taken = remaining--;
        if (taken < 1)
            co_return VoidResult{};
        AsyncContext::Ptr context = AsyncContext::Current();
        co_await context->Yield();
    }
}

template <class T>
base::Task<VoidResult> AsyncTask<T>::DelayAsync(int milliseconds) {
    AsyncContext::Ptr context = AsyncContext::Current();
    co_await context->Delay(milliseconds);
    co_return VoidResult{};
}

template <class T>
std::shared_ptr<AsyncTask<VoidResult>> AsyncTask<T>::CreateFrameDelay(int frames) {
    return AsyncTask<VoidResult>::CreateFromSystemTaskOnMain(
        [frames] { return AsyncTask<VoidResult>::FrameDelayAsync(frames); });
}

template <class T>
std::shared_ptr<AsyncTask<VoidResult>> AsyncTask<T>::CreateDelay(int milliseconds) {
    return AsyncTask<VoidResult>::CreateFromSystemTaskOnMain(
        [milliseconds] { return AsyncTask<VoidResult>::DelayAsync(milliseconds); });
}

template <class T>
template <class F>
typename AsyncTask<T>::Ptr AsyncTask<T>::CreateFromSystemTaskOnMain(F function) {
    return CreateFromSystemTask(std::move(function), [](std::function<base::Task<>()> run) {
        return Async::Run(std::move(run));
    });
}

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
