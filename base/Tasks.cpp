/*
 * Builds tasks that end by time, by cancellation or when other tasks end, and requeues coroutines
 * that yield. Delays and joins keep their state in shared objects that the callbacks capture, so
 * it lasts as long as a callback may still need it. Callbacks can race on different threads; the
 * first to complete the source decides the outcome and later attempts change nothing.
 */
#include "base/Tasks.h"

#include "base/Timer.h"

namespace ql::base {

namespace {

// Shared by the timer callback and the cancel callback, which may run at the same time; the mutex
// guards timerId and registration.
struct DelayOperation {
    TaskCompletionSource<> source;
    std::mutex mutex;
    std::uint64_t timerId = 0;
    CancellationTokenRegistration registration;
};

}  // namespace

Task<> Delay(int milliseconds, CancellationToken token) {
    return Delay(std::chrono::milliseconds(milliseconds), std::move(token));
}

Task<> Delay(std::chrono::milliseconds delay, CancellationToken token) {
    if (delay.count() < -1) throw ArgumentOutOfRangeException("The value needs to be either -1 or a non-negative number.");
    // Tested before the zero case, so a cancelled token wins even over a delay of 0.
    if (token.IsCancellationRequested()) return Task<>::FromCanceled();
    if (delay.count() == 0) return Task<>::CompletedTask();
    if (delay.count() == -1 && !token.CanBeCanceled()) {
        // Nothing can ever end it: a bare state, not a source that would end
        // it cancelled when dropped.
        return Task<>(std::make_shared<detail::TaskState<void>>());
    }

    auto op = std::make_shared<DelayOperation>();
    Task<> task = op->source.GetTask();
    if (delay.count() > 0) {
        std::lock_guard lock(op->mutex);
        op->timerId = Timer::Schedule(delay, [op] {
            CancellationTokenRegistration registration;
            {
                std::lock_guard lock(op->mutex);
                registration = std::move(op->registration);
            }
            registration.Unregister();
            op->source.TrySetResult();
        });
    }
    if (token.CanBeCanceled()) {
        // The callback owns the operation (a delay of -1 has no timer to
        // own it); the elapsed timer unregisters it, so a long-lived token
        // does not collect finished delays.
        auto registration = token.Register([op] {
            std::uint64_t id;
            {
                std::lock_guard lock(op->mutex);
                id = op->timerId;
            }
            // Id 0 means a delay of -1, which has no timer. If the timer callback is already
            // queued, whichever side completes the source first wins.
            if (id != 0) Timer::Cancel(id);
            op->source.TrySetCanceled();
        });
        std::lock_guard lock(op->mutex);
        if (!op->source.IsCompleted()) op->registration = std::move(registration);
    }
    return task;
}

// Once the handle is queued, another thread may resume the coroutine before this returns, so
// nothing touches the awaitable afterwards.
void YieldAwaitable::await_suspend(std::coroutine_handle<> handle) const {
    auto context = SynchronizationContext::CurrentShared();
    if (context)
        context->Post([handle] { detail::Resume(handle); });
    else
        ThreadPool::QueueUserWorkItem([handle] { detail::Resume(handle); });
}

Task<> WhenAll(const std::vector<Task<>>& tasks) {
    if (tasks.empty()) return Task<>::CompletedTask();
    struct Join {
        TaskCompletionSource<> source;
        std::vector<Task<>> tasks;
        std::atomic<std::size_t> remaining;
    };
    auto join = std::make_shared<Join>();
    join->tasks = tasks;
    // Set before any callback is registered, because OnCompleted runs at once for an ended task. A
    // task listed twice counts twice and calls back twice.
    join->remaining = tasks.size();
    Task<> result = join->source.GetTask();
    for (const auto& task : tasks) {
        if (!task.IsValid()) throw ArgumentException("The tasks argument included an unstarted task.");
    }
    for (const auto& task : tasks) {
        task.OnCompleted([join] {
            // fetch_sub returns the count before subtracting: three tasks see 3, 2 and 1, and only
            // the one seeing 1 gathers the outcome.
            if (join->remaining.fetch_sub(1) != 1) return;
            std::exception_ptr firstFault;
            std::exception_ptr firstCancel;
            // A separate flag is needed because a cancelled task may carry a null exception.
            bool cancelled = false;
            for (const auto& t : join->tasks) {
                if (t.IsFaulted() && !firstFault) firstFault = t.Exception();
                if (t.IsCanceled() && !cancelled) {
                    cancelled = true;
                    firstCancel = t.Exception();
                }
            }
            join->tasks.clear();
            if (firstFault)
                join->source.TrySetException(firstFault);
            else if (cancelled)
                join->source.TrySetCanceled(firstCancel);
            else
                join->source.TrySetResult();
        });
    }
    return result;
}

Task<Task<>> WhenAny(const std::vector<Task<>>& tasks) {
    if (tasks.empty()) throw ArgumentException("The tasks argument contains no tasks.");
    TaskCompletionSource<Task<>> source;
    for (const auto& task : tasks) {
        if (!task.IsValid()) throw ArgumentException("The tasks argument included an unstarted task.");
    }
    // Ended tasks call back at once, so with A pending and B and C already ended, B wins by list
    // order.
    for (const auto& task : tasks) {
        task.OnCompleted([source, task] { source.TrySetResult(task); });
    }
    return source.GetTask();
}

}  // namespace ql::base
