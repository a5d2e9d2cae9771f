#pragma once

#include <atomic>
#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "base/CancellationToken.h"
#include "base/Task.h"
#include "base/ThreadPool.h"

namespace ql::base {

// A task that ends after the delay, or ends cancelled (TaskCanceledException)
// when the token is cancelled first, on the cancelling thread. Zero ends at
// once; -1 waits until cancelled; other negative values are refused.
Task<> Delay(int milliseconds, CancellationToken token = {});
Task<> Delay(std::chrono::milliseconds delay, CancellationToken token = {});

// Awaiting it posts the continuation to the current synchronisation context
// (the next drain: next frame on the main thread), or to the pool when the
// thread has none.
struct YieldAwaitable {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};
inline YieldAwaitable Yield() { return {}; }

// Ends when every task has ended: faulted with the first failure in list
// order when any faulted, else cancelled when any was cancelled, else with
// the values in list order. An empty list ends at once.
Task<> WhenAll(const std::vector<Task<>>& tasks);

template <class T>
    requires(!std::is_void_v<T>)
Task<std::vector<T>> WhenAll(const std::vector<Task<T>>& tasks) {
    TaskCompletionSource<std::vector<T>> source;
    Task<> all = WhenAll(std::vector<Task<>>(tasks.begin(), tasks.end()));
    all.OnCompleted([source, tasks, all]() mutable {
        if (all.IsCompletedSuccessfully()) {
            std::vector<T> values;
            values.reserve(tasks.size());
            for (const auto& t : tasks) values.push_back(t.Result());
            source.TrySetResult(std::move(values));
        } else if (all.IsCanceled()) {
            source.TrySetCanceled(all.Exception());
        } else {
            source.TrySetException(all.Exception());
        }
    });
    return source.GetTask();
}

// Ends with the first task of the list to end (the task itself, whatever its
// outcome). Refuses an empty list.
Task<Task<>> WhenAny(const std::vector<Task<>>& tasks);

namespace detail {
template <class F>
using RunResult = std::invoke_result_t<F&>;
template <class R>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {
    using Value = T;
};
}  // namespace detail

// Runs the function on the pool. A function returning a task is kept alive
// until that task ends (its captures may be the coroutine's only storage).
template <class F>
auto Run(F function) {
    using R = detail::RunResult<F>;
    if constexpr (detail::IsTask<R>::value) {
        using T = typename detail::IsTask<R>::Value;
        TaskCompletionSource<T> source;
        auto owned = std::make_shared<F>(std::move(function));
        ThreadPool::QueueUserWorkItem([owned, source] {
            R inner;
            try {
                inner = (*owned)();
            } catch (...) {
                source.TrySetException(std::current_exception());
                return;
            }
            inner.OnCompleted([owned, source, inner] {
                if (inner.IsCompletedSuccessfully()) {
                    if constexpr (std::is_void_v<T>)
                        source.TrySetResult();
                    else
                        source.TrySetResult(inner.Result());
                } else if (inner.IsCanceled()) {
                    source.TrySetCanceled(inner.Exception());
                } else {
                    source.TrySetException(inner.Exception());
                }
            });
        });
        return source.GetTask();
    } else {
        TaskCompletionSource<R> source;
        ThreadPool::QueueUserWorkItem([function = std::move(function), source]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    function();
                    source.TrySetResult();
                } else {
                    source.TrySetResult(function());
                }
            } catch (...) {
                if (detail::IsCancellationException(std::current_exception()))
                    source.TrySetCanceled(std::current_exception());
                else
                    source.TrySetException(std::current_exception());
            }
        });
        return source.GetTask();
    }
}

}  // namespace ql::base
