/*
 * Implements the part of a task's shared state that does not depend on its value type: registering
 * continuations, ending the task, blocking on it and turning a failure back into an exception.
 * Continuations are either coroutine handles, which go through ScheduleResume to reach the right
 * context, or plain callbacks, which run directly.
 */
#include "base/TaskState.h"

#include "base/Exceptions.h"
#include "base/ExecutionContext.h"
#include "base/ThreadPool.h"

namespace ql::base::detail {

void Resume(std::coroutine_handle<> handle) {
    ExecutionContextHolder* saved = CurrentHolder();
    // A promise's Install remembers the slot it replaces. Starting from the thread's root keeps it
    // from remembering one inside another coroutine's frame, which could be freed first.
    SetCurrentHolder(ThreadRootHolder());
    handle.resume();
    SetCurrentHolder(saved);
}

void ScheduleResume(std::coroutine_handle<> handle, const std::shared_ptr<SynchronizationContext>& context) {
    SynchronizationContext* current = SynchronizationContext::Current();
    if (context) {
        if (current == context.get())
            Resume(handle);
        else
            context->Post([handle] { Resume(handle); });
    } else if (current == nullptr) {
        // With no context captured, resuming inline is right only on a thread without one;
        // otherwise the pool takes it, so the coroutine does not run on a context it did not ask
        // for.
        Resume(handle);
    } else {
        ThreadPool::QueueUserWorkItem([handle] { Resume(handle); });
    }
}

// Checks and appends under one lock. On false the continuation has not been moved from, which
// OnCompleted relies on to run its callback at once.
bool TaskStateBase::TryAddContinuation(Continuation& continuation) {
    std::lock_guard lock(_mutex);
    if (Status() != TaskStatus::Pending) return false;
    _continuations.push_back(std::move(continuation));
    return true;
}

void TaskStateBase::OnCompleted(MoveOnlyFunction<void()> callback) {
    Continuation c;
    c.callback = std::move(callback);
    if (!TryAddContinuation(c)) c.callback();
}

bool TaskStateBase::TrySetException(std::exception_ptr error) {
    // ThrowIfFailed rethrows a faulted task's exception without a null check, so one must be
    // stored here.
    if (!error) error = std::make_exception_ptr(InvalidOperationException("A task failed without an exception."));
    return Complete(TaskStatus::Faulted, [&] { _exception = std::move(error); });
}

bool TaskStateBase::TrySetCanceled(std::exception_ptr error) {
    // A null error is allowed here; ThrowIfFailed then throws TaskCanceledException instead.
    return Complete(TaskStatus::Canceled, [&] { _exception = std::move(error); });
}

bool TaskStateBase::TrySetSuccess() {
    return Complete(TaskStatus::RanToCompletion, [] {});
}

std::exception_ptr TaskStateBase::Exception() const {
    std::lock_guard lock(_mutex);
    return _exception;
}

void TaskStateBase::WaitCompleted() const {
    std::unique_lock lock(_mutex);
    ++_blockingWaiters;
    _completed.wait(lock, [this] { return Status() != TaskStatus::Pending; });
    --_blockingWaiters;
}

bool TaskStateBase::WaitCompletedFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_mutex);
    ++_blockingWaiters;
    const bool done = _completed.wait_for(lock, timeout, [this] { return Status() != TaskStatus::Pending; });
    --_blockingWaiters;
    return done;
}

void TaskStateBase::ThrowIfFailed() const {
    switch (Status()) {
        case TaskStatus::Faulted:
            std::rethrow_exception(Exception());
        case TaskStatus::Canceled: {
            auto error = Exception();
            if (error) std::rethrow_exception(error);
            throw TaskCanceledException();
        }
        case TaskStatus::Pending:
            throw InvalidOperationException("The task has not completed.");
        case TaskStatus::RanToCompletion:
            return;
    }
}

void TaskStateBase::RunContinuations(std::vector<Continuation>& continuations) {
    // Every continuation runs even when one throws, so no awaiter is lost.
    std::exception_ptr first;
    for (auto& c : continuations) {
        try {
            if (c.handle)
                ScheduleResume(c.handle, c.context);
            else if (c.callback)
                c.callback();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    // If the first and third of three continuations throw, all three still run and only the first
    // error reaches the caller.
    if (first) std::rethrow_exception(first);
}

}  // namespace ql::base::detail
