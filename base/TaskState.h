#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/MoveOnlyFunction.h"
#include "base/SynchronizationContext.h"

namespace ql::base {

enum class TaskStatus { Pending, RanToCompletion, Canceled, Faulted };

namespace detail {

// Resumes a coroutine from code outside every frame, saving and restoring
// the thread's async-local slot around it.
void Resume(std::coroutine_handle<> handle);

// Where an awaiting coroutine continues once the awaited task ends: on its
// captured context (inline when the completing thread is already there),
// or, with none captured, inline on a context-free thread and on the pool
// otherwise, so context-free code never runs on the main thread.
void ScheduleResume(std::coroutine_handle<> handle, const std::shared_ptr<SynchronizationContext>& context);

// The shared result of a task. Completes once; continuations registered
// before completion run on the completing thread after the lock is left,
// in registration order.
class TaskStateBase {
public:
    struct Continuation {
        std::coroutine_handle<> handle;
        std::shared_ptr<SynchronizationContext> context;
        MoveOnlyFunction<void()> callback;
    };

    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;
    virtual ~TaskStateBase() = default;

    TaskStatus Status() const noexcept { return _status.load(std::memory_order_acquire); }
    bool IsCompleted() const noexcept { return Status() != TaskStatus::Pending; }

    // False when the task has already ended (nothing was stored).
    bool TryAddContinuation(Continuation& continuation);

    // Runs the callback on the completing thread, or at once when ended.
    void OnCompleted(MoveOnlyFunction<void()> callback);

    bool TrySetException(std::exception_ptr error);
    bool TrySetCanceled(std::exception_ptr error = nullptr);
    // For a void task; typed states complete through TrySetValue.
    bool TrySetSuccess();

    std::exception_ptr Exception() const;

    // Blocks until the task has ended.
    void WaitCompleted() const;
    bool WaitCompletedFor(std::chrono::milliseconds timeout) const;

    // Rethrows the failure of an ended task: its exception, or
    // TaskCanceledException for a cancellation without one.
    void ThrowIfFailed() const;

protected:
    // Completes under the lock with the given status after store() ran
    // under it; false when already ended.
    template <class Store>
    bool Complete(TaskStatus status, Store&& store) {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(_mutex);
            if (Status() != TaskStatus::Pending) return false;
            store();
            _status.store(status, std::memory_order_release);
            continuations.swap(_continuations);
            if (_blockingWaiters > 0) _completed.notify_all();
        }
        RunContinuations(continuations);
        return true;
    }

private:
    static void RunContinuations(std::vector<Continuation>& continuations);

    mutable std::mutex _mutex;
    mutable std::condition_variable _completed;
    mutable int _blockingWaiters = 0;
    std::atomic<TaskStatus> _status{TaskStatus::Pending};
    std::vector<Continuation> _continuations;
    std::exception_ptr _exception;
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    bool TrySetValue(T value) {
        return Complete(TaskStatus::RanToCompletion, [&] { _value.emplace(std::move(value)); });
    }
    // Only after the task ran to completion.
    const T& Value() const { return *_value; }

private:
    std::optional<T> _value;
};

template <>
class TaskState<void> final : public TaskStateBase {};

}  // namespace detail
}  // namespace ql::base
