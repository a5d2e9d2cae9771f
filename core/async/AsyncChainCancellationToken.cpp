/*
 * Cancels a chain of tasks through its current link: Cancel takes that link and the callback out
 * under the lock, then calls both unlocked. The free functions at the end recognise and create the
 * error that stands for a cancelled task.
 */
#include "core/async/AsyncChainCancellationToken.h"

#include "core/async/AsyncTaskCancelledException.h"

namespace ql {

AsyncChainCancellationToken::AsyncChainCancellationToken(std::weak_ptr<IAsyncTaskExecutionState> activeTask)
    : _activeTask(std::move(activeTask)) {}

void AsyncChainCancellationToken::SetActiveTask(std::weak_ptr<IAsyncTaskExecutionState> activeTask) {
    std::lock_guard lock(_lock);
    _activeTask = std::move(activeTask);
}

void AsyncChainCancellationToken::SetOnCancelled(OnCancelled onCancelled) {
    // Declared before the guard: locals are destroyed in reverse order, so the mutex is free when
    // the old callback goes.
    OnCancelled previous;
    std::lock_guard lock(_lock);
    // The replaced callback may hold the last reference to a task; let it go
    // after the lock.
    previous = std::exchange(_onCancelled, std::move(onCancelled));
}

void AsyncChainCancellationToken::Cancel() {
    std::shared_ptr<IAsyncTaskExecutionState> activeTask;
    OnCancelled onCancelled;
    {
        std::lock_guard lock(_lock);
        if (_cancelled)
            return;
        // The strong reference keeps the task alive through its Cancel below; it is null when the
        // task is already gone.
        activeTask = _activeTask.lock();
        _activeTask.reset();
        onCancelled = std::move(_onCancelled);
        _onCancelled = nullptr;
        _cancelled = true;
    }
    if (activeTask)
        activeTask->Cancel();
    if (onCancelled)
        onCancelled();
}

bool AsyncChainCancellationToken::IsCancelled() const {
    std::lock_guard lock(_lock);
    return _cancelled;
}

bool IsAsyncTaskCancelledException(const std::exception_ptr& error) noexcept {
    if (!error)
        return false;
    try {
        // Rethrowing gives access to the type behind the pointer; derived types match too.
        std::rethrow_exception(error);
    } catch (const AsyncTaskCancelledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::exception_ptr NewAsyncTaskCancelledException() {
    return std::make_exception_ptr(AsyncTaskCancelledException());
}

}  // namespace ql
